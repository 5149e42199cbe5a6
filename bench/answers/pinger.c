/* Pings a window as a window manager does (_NET_WM_PING) every 100 ms and
 * prints the longest time until it answered; after a given delay it asks
 * the window to close (WM_DELETE_WINDOW, what Alt+F4 sends) and prints how
 * long the process took to end.
 *   pinger <window id> <pid> <close after ms, 0: never> <run for ms>
 * Output: "longest_ping_gap_ms N", "pings N", "exit_after_close_ms N". */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

static long NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

static void Send(Display* d, Window w, Atom type, Atom what, long stamp) {
  XEvent e = {0};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)what;
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = (long)w;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

/* The window goes away with the program: a ping sent after that fails,
 * and the process's end is what is measured. */
static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  Window w = (Window)strtoul(argv[1], NULL, 0);
  pid_t pid = (pid_t)atoi(argv[2]);
  long closeAfter = atol(argv[3]), runFor = atol(argv[4]);
  Display* d = XOpenDisplay(NULL);
  if (!d) return 2;
  XSetErrorHandler(IgnoreErrors);
  Window root = DefaultRootWindow(d);
  /* Qt answers with the masks of StructureNotify and SubstructureRedirect. */
  XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  long start = NowMs(), lastAnswer = start, longest = 0, closedAt = 0, pings = 0;
  long stamp = 1, pending = 0, sentAt = 0;
  for (;;) {
    long now = NowMs();
    if (closeAfter > 0 && !closedAt && now - start >= closeAfter) {
      Send(d, w, protocols, del, CurrentTime);
      closedAt = now;
    }
    if (closedAt && kill(pid, 0) != 0) {
      printf("exit_after_close_ms %ld\n", now - closedAt);
      break;
    }
    if (now - start > runFor) {
      if (closedAt) printf("exit_after_close_ms none (still running)\n");
      break;
    }
    if (!pending) {
      pending = ++stamp;
      sentAt = now;
      Send(d, w, protocols, ping, pending);
      ++pings;
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == ping && e.xclient.data.l[1] == pending) {
        long gap = NowMs() - sentAt;
        if (gap > longest) longest = gap;
        /* Where the long ones fall, from the window's showing. */
        if (gap >= 500) printf("gap_ms %ld at_ms %ld\n", gap, sentAt - start);
        lastAnswer = NowMs();
        pending = 0;
      }
    }
    /* An unanswered ping counts for as long as it is out. */
    if (pending && NowMs() - sentAt > longest) longest = NowMs() - sentAt;
    if (!pending) {
      struct timespec pause = {0, 100 * 1000000L};
      nanosleep(&pause, NULL);
    } else {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(d), &fds);
      struct timeval tv = {0, 20000};
      select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv);
    }
  }
  (void)lastAnswer;
  printf("longest_ping_gap_ms %ld\npings %ld\n", longest, pings);
  XCloseDisplay(d);
  return 0;
}
