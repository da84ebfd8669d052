// What the end-to-end tests share: the desktop they all run on, where the program and its
// pictures are, and what the main window is called.
#pragma once

#include <string>

// The name of the desktop the test environment started, as Target().Start and Connect take it
// (on X, DISPLAY of its server, also set in the environment).
const std::string& TestDisplay();

std::string ProgramPath(const std::string& name);
std::string AssetPath(const std::string& name);

inline const std::string MainCaption = "Перерисовка с невидимой страницы на видимую форму без мелькания ";
inline const std::string Title = "Торвани";
