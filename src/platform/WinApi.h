// One include for code written against the Win32-style window API: message
// numbers and flags, windows, posting and sending, timers, focus and key
// state, message boxes and the shell.
#pragma once

#include "DialogHost.h"
#include "KeyboardState.h"
#include "MessageLoop.h"
#include "MessageQueue.h"
#include "MouseState.h"
#include "ShellHost.h"
#include "TimerTable.h"
#include "WinMessages.h"
#include "WinTypes.h"
#include "Window.h"
#include "WindowRegistry.h"
