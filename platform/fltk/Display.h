// The one connection to the X server, FLTK's. It is opened on first need and stays open for the
// life of the process, so that pages in shared memory may outlive the window they were shown in.
#pragma once

// False when no display can be reached; FLTK itself would end the process instead.
bool OpenDisplay();
