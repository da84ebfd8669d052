// What the reference target's binary shares: the desktop its programs connect to, listening for
// the whole run.
#pragma once

#include "ReferenceDesktopServer.h"

TReferenceDesktopServer& TestReferenceDesktop();
