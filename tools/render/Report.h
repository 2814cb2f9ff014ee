#pragma once

#include "PluginSession.h"

#include <ostream>

// The listings of --list and --info, read from the hosted instance as a DAW sees it.
void printPresetsAndParameters (PluginSession& session, std::ostream& out);
void printIdentity (PluginSession& session, std::ostream& out);
