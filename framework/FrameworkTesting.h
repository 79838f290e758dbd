#pragma once
// Hooks into the framework for tests only; nothing in the program calls them.

namespace framework::testing {

// The trace's module name is read again at the next trace; how often it was read.
void ForgetModuleName();
int ModuleNameReads();
// Every unit reads the screen density again at its next size.
void ForgetDensities();
// The basic menus decode their images and make their fonts again at their next use, and
// have no least density.
void ForgetMenuSkin();

} // namespace framework::testing
