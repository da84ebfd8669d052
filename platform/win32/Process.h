// What the process sets up once, before its first window.
#pragma once

#include <windows.h>

// Real pixels per inch: without it the system reports 96 whatever the desktop uses.
void SetUpProcess();
HINSTANCE Instance();
