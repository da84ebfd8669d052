// What the process sets up once, before its first window.
#pragma once

#include <windows.h>

// Real pixels per inch, and the application window's class.
void SetUpProcess();
HINSTANCE Instance();
