// One include for code written against the Win32-style window API: message
// numbers and flags, windows, posting and sending, timers, focus and key
// state, message boxes and the shell.
#pragma once

#include "platform/clock/TimerTable.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WinTypes.h"
#include "platform/windows/Window.h"
#include "platform/windows/WindowRegistry.h"
