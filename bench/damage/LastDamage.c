/* The end of a page as the screen shows it: the last X damage in a
 * program's window before a quiet spell, read through the X Damage
 * extension. Runs a command (the user's action: the program's start, or a
 * key given with xdotool), from the moment its damage is watched:
 *
 *   LastDamage [options] -- command [arguments...]
 *     --pid P        the program whose window is watched (default: the
 *                    command itself, for a start)
 *     --quiet MS     the quiet spell after the last counted damage that
 *                    ends the watch (default 4000); the watch waits for
 *                    a first damage however long the program takes
 *     --timeout MS   the longest watch (default 120000): then it ends 3
 *     --min-side PX  damage narrower or lower than this is not counted
 *                    (default 3: a text caret's blink)
 *     --title TEXT   the quiet spell counts only once the window's title
 *                    (_NET_WM_NAME) holds TEXT: an open that draws nothing
 *                    for a while is not taken for its end
 *     --large PCT    and only once, with the title holding it, one damage
 *                    rectangle has covered PCT % of the window (the page
 *                    drawn anew); default 0
 *     --log          writes each damage to stderr (ms, x, y, w, h)
 *     --exit-with-window  a window that goes away ends the watch (a
 *                    dialog's); otherwise the watch finds the program's
 *                    largest window again
 *
 * The watched window: the program's largest shown top-level window (by
 * _NET_WM_PID), found again whenever the largest one changes. Prints one
 * line: last_ms (the last counted damage after the command started),
 * cpu_ms (the processor time of the program and its helpers, its child
 * processes, from the command's start to that damage, from /proc),
 * cpu_end_ms (the same to the watch's end), cpu_total_ms (the program's
 * and its helpers' processor time from the program's start to that
 * damage: with --pid, what it spent before the command too), events,
 * window (its id and
 * size) and pid. Ends 0, 2 on bad arguments or no display, 3 when the
 * watch timed out or no window came, 4 when the started program ended. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Processor time (ms) of one process from /proc/<pid>/stat: its own, and
 * with children its waited-for children's too. */
static double ProcessCpuMs(pid_t pid, int children) {
  char path[64], buf[4096];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char* p = strrchr(buf, ')');
  if (!p) return 0;
  /* Fields after the name: state is field 3; utime 14, stime 15, cutime 16, cstime 17. */
  unsigned long long v[20] = {0};
  int field = 3;
  for (char* tok = strtok(p + 2, " "); tok && field <= 17; tok = strtok(NULL, " "), ++field)
    if (field >= 14) v[field] = strtoull(tok, NULL, 10);
  const double tick = 1000.0 / sysconf(_SC_CLK_TCK);
  return (v[14] + v[15] + (children ? v[16] + v[17] : 0)) * tick;
}

/* The program's and its live child processes' processor time (ms). */
static double TreeCpuMs(pid_t pid) {
  double ms = ProcessCpuMs(pid, 1);
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* tasks = opendir(path);
  if (!tasks) return ms;
  struct dirent* t;
  while ((t = readdir(tasks))) {
    if (t->d_name[0] == '.') continue;
    char cpath[320];
    snprintf(cpath, sizeof cpath, "/proc/%d/task/%s/children", (int)pid, t->d_name);
    FILE* f = fopen(cpath, "r");
    if (!f) continue;
    int child;
    while (fscanf(f, "%d", &child) == 1) ms += ProcessCpuMs(child, 1);
    fclose(f);
  }
  closedir(tasks);
  return ms;
}

/* Whether the window's _NET_WM_NAME holds text. */
static int TitleHolds(Display* d, Window w, Atom nameAtom, Atom utf8, const char* text) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = NULL;
  int holds = 0;
  if (XGetWindowProperty(d, w, nameAtom, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
      data) {
    holds = strstr((const char*)data, text) != NULL;
    XFree(data);
  }
  return holds;
}

static int g_xerror = 0;
static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  g_xerror = 1;
  return 0;
}

/* The largest shown window under w whose _NET_WM_PID is pid. */
static void FindLargest(Display* d, Window w, Atom pidAtom, pid_t pid, Window* best, long* bestArea, int depth) {
  Window root, parent, *kids = NULL;
  unsigned int n = 0;
  if (depth > 4 || !XQueryTree(d, w, &root, &parent, &kids, &n)) return;
  for (unsigned int i = 0; i < n; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    g_xerror = 0;
    if (XGetWindowProperty(d, kids[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && !g_xerror) {
      const long owner = *(long*)data;
      XWindowAttributes a;
      if (owner == pid && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
          (long)a.width * a.height > *bestArea) {
        *best = kids[i];
        *bestArea = (long)a.width * a.height;
      }
    }
    if (data) XFree(data);
    FindLargest(d, kids[i], pidAtom, pid, best, bestArea, depth + 1);
  }
  if (kids) XFree(kids);
}

int main(int argc, char** argv) {
  pid_t pid = 0;
  double quietMs = 4000, timeoutMs = 120000;
  int minSide = 3, exitWithWindow = 0, logEach = 0, cmd = -1;
  const char* title = NULL;
  double largePct = 0;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--") && i + 1 < argc) {
      cmd = i + 1;
      break;
    } else if (!strcmp(argv[i], "--pid") && i + 1 < argc) {
      pid = (pid_t)atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--quiet") && i + 1 < argc) {
      quietMs = atof(argv[++i]);
    } else if (!strcmp(argv[i], "--timeout") && i + 1 < argc) {
      timeoutMs = atof(argv[++i]);
    } else if (!strcmp(argv[i], "--min-side") && i + 1 < argc) {
      minSide = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--title") && i + 1 < argc) {
      title = argv[++i];
    } else if (!strcmp(argv[i], "--large") && i + 1 < argc) {
      largePct = atof(argv[++i]);
    } else if (!strcmp(argv[i], "--log")) {
      logEach = 1;
    } else if (!strcmp(argv[i], "--exit-with-window")) {
      exitWithWindow = 1;
    } else {
      fprintf(stderr, "LastDamage: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (cmd < 0) {
    fprintf(stderr, "usage: LastDamage [--pid P] [--quiet MS] [--timeout MS] [--min-side PX] [--title TEXT] [--log] [--exit-with-window] -- command...\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  int damageEvent, damageError;
  int major = 1, minor = 1;
  if (!d || !XDamageQueryExtension(d, &damageEvent, &damageError) || !XDamageQueryVersion(d, &major, &minor)) {
    fprintf(stderr, "LastDamage: no display with the Damage extension\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  int titled = title == NULL, large = largePct <= 0;
  Window watched = None;
  Damage damage = None;
  int width = 0, height = 0;
  /* A program already running: its window is watched before the command. */
  if (pid > 0) {
    long area = 0;
    FindLargest(d, DefaultRootWindow(d), pidAtom, pid, &watched, &area, 0);
    if (watched == None) {
      fprintf(stderr, "LastDamage: no window of %d\n", (int)pid);
      return 3;
    }
    damage = XDamageCreate(d, watched, XDamageReportRawRectangles);
    XSelectInput(d, watched, StructureNotifyMask);
    XSync(d, False);
  }
  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[cmd], argv + cmd);
    _exit(127);
  }
  if (pid <= 0) pid = child;
  const double cpuStart = TreeCpuMs(pid);
  double last = -1, lastCpu = cpuStart, nextLook = 0;
  long events = 0;
  int rc = 0;
  for (;;) {
    const double now = NowMs();
    if (now - start > timeoutMs) {
      rc = 3;
      break;
    }
    /* A started program that has ended has nothing more to draw. */
    if (child == pid && waitpid(child, NULL, WNOHANG) == child) {
      rc = 4;
      break;
    }
    if (!titled && watched != None && now >= nextLook) {
      titled = TitleHolds(d, watched, nameAtom, utf8, title);
      if (titled && logEach) fprintf(stderr, "%.1f the title holds %s\n", now - start, title);
    }
    if (watched != None && titled && large && last >= 0 && now - last >= quietMs) break;
    /* The program's largest window, looked for again every 20 ms until one
       is watched and while the program may open a larger one. */
    if (now >= nextLook && (!exitWithWindow || watched == None)) {
      Window best = None;
      long area = 0;
      FindLargest(d, DefaultRootWindow(d), pidAtom, pid, &best, &area, 0);
      if (best != None && best != watched) {
        if (damage != None) XDamageDestroy(d, damage);
        watched = best;
        damage = XDamageCreate(d, watched, XDamageReportRawRectangles);
        XSelectInput(d, watched, StructureNotifyMask);
      }
      nextLook = now + 20;
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == damageEvent + XDamageNotify) {
        const XDamageNotifyEvent* de = (const XDamageNotifyEvent*)&e;
        if (logEach)
          fprintf(stderr, "%.1f %d,%d %dx%d%s\n", NowMs() - start, de->area.x, de->area.y, de->area.width,
                  de->area.height, de->drawable == watched ? "" : " (another window)");
        width = de->geometry.width;
        height = de->geometry.height;
        if (de->drawable == watched && de->area.width >= minSide && de->area.height >= minSide) {
          last = NowMs();
          if (titled && !large &&
              100.0 * de->area.width * de->area.height >= largePct * de->geometry.width * de->geometry.height) {
            large = 1;
            if (logEach) fprintf(stderr, "%.1f a large damage\n", last - start);
          }
          lastCpu = TreeCpuMs(pid);
          ++events;
        }
      } else if (e.type == DestroyNotify || e.type == UnmapNotify) {
        if (e.xany.window == watched) {
          if (exitWithWindow) goto done;
          watched = None;
          damage = None;
        }
      }
    }
    struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 5);
  }
done:
  printf("last_ms=%.1f cpu_ms=%.1f cpu_end_ms=%.1f cpu_total_ms=%.1f events=%ld window=0x%lx:%dx%d pid=%d\n",
         last >= 0 ? last - start : -1.0, lastCpu - cpuStart, TreeCpuMs(pid) - cpuStart, lastCpu, events,
         (unsigned long)watched, width, height, (int)pid);
  fflush(stdout);
  /* The command (a key's xdotool) is waited for; a program it started runs on. */
  if (child != pid) waitpid(child, NULL, 0);
  XCloseDisplay(d);
  return rc ? rc : watched == None ? 3 : 0;
}
