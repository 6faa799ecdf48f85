// ESock: the program's thin wrapper over a TCP socket in asynchronous
// (window-message) mode. Every socket of the quote-service clients is one.
// All open sockets are kept in one process-wide table (at most 64, in
// creation order); the hidden window ESockWnd receives their notifications
// (message 883) and calls the owning object's handler.
//
// Derived clients connect and log in with blocking Send/Receive calls and
// only then switch to notifications with SelectEvents. Handlers run on the
// GUI thread; sockets may be created and used blocking on another thread
// before they are selected.
#pragma once

#include "platform/sockets/WinSock.h"

class ESock {
 public:
  ESock();
  ESock(const ESock&) = delete;
  ESock& operator=(const ESock&) = delete;

  // Accepts a connection into target (which is not entered in the table).
  virtual bool Accept(ESock& target, SOCKADDR_IN_WS* address, int* addressLength);
  // Leaves the table and closes the socket; nothing when none is open.
  virtual void Close();
  virtual int Receive(void* buffer, int length, int flags = 0);
  virtual int Send(const void* buffer, int length, int flags = 0);
  virtual void OnRead(int error) = 0;
  virtual void OnWrite(int error) = 0;
  virtual void OnOutOfBand(int error) = 0;
  virtual void OnAccept(int error) = 0;
  virtual void OnConnect(int error) = 0;
  virtual void OnClose(int error) = 0;
  virtual ~ESock();

  // Note the argument order. False without the socket window or with 64
  // sockets open; starts the socket library when it was not started.
  bool Create(int type = SOCK_STREAM_WS, int protocol = 0, int family = AF_INET_WS);
  // Resolves the host (3 tries, 500 ms apart, on the clock service) unless
  // it is a dotted address, then connects (blocking until selected).
  bool Connect(const char* host, unsigned port);
  // Notifications of `events` through the socket window (message 883).
  virtual bool SelectEvents(long events);
  bool IoCtl(long command, unsigned long* argument);
  int LastError() const;

  SOCKET m_hSocket = INVALID_SOCKET;
};
