// Text as Win32 takes it: the program's strings are UTF-8, the system's wide.
#pragma once

#include <string>

std::wstring Widen(const std::string& utf8);
