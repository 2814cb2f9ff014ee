/*
 * Hands the process's arguments to the GUI test runner and returns its exit status.
 */
#include "GuiTestMain.h"

int main (int argc, char** argv) { return guitest::run (argc, argv); }
