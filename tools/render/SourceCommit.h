#pragma once

// Which commit this renderer was built from, for --version: "commit 0123456789ab", with
// ", modified" when the work tree had changes, or "commit unknown". One small generated file
// (cmake/SourceCommit.cmake) defines it, so that a new commit compiles that file alone.
const char* sourceCommit() noexcept;
