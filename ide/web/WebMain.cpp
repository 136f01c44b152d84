#include "ide/web/WebMain.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "ide/RecentFiles.h"
#include "ide/Recovery.h"
#include "ide/web/WebHost.h"
#include "rtl/SysUtils.h"

namespace Ide::Web {

namespace {

// A wrong command line; the usage follows the message.
struct TUsageError {
  std::string Message;
};

TWebHostOptions ParseArguments(int argc, char** argv) {
  TWebHostOptions options;
  // The designer does not start without every file its page loads.
  options.RequiredFiles = DesignerPageFiles();
  options.RecentFiles = RecentFilesPath();
  options.RecoveryFolder = RecoveryFolder();
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--web-dir" || arg == "--font-dir") {
      if (++i == argc || !*argv[i]) throw TUsageError{arg + " needs a folder"};
      (arg == "--web-dir" ? options.WebDir : options.FontDir) = argv[i];
    } else if (arg == "--port") {
      if (++i == argc) throw TUsageError{"--port needs a number"};
      std::int32_t port = -1;
      if (!SysUtils::TryStrToInt(argv[i], port) || port < 0 || port > 65535)
        throw TUsageError{"--port needs a number from 0 to 65535, not '" + SysUtils::Excerpt(argv[i]) + "'"};
      options.Port = port;
      // A port asked for is that port or none.
      options.PortTries = 1;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw TUsageError{"unknown option '" + SysUtils::Excerpt(arg) + "'"};
    } else if (haveFile) {
      throw TUsageError{"more than one file"};
    } else {
      options.File = arg;
      haveFile = true;
    }
  }
  return options;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed), blocked in every thread
// of the designer, are taken by one thread of their own, which asks the
// host to quit, so that it keeps the unsaved work before it ends: no
// handler runs inside an interrupted thread. They stay blocked to the end, so that a
// second Ctrl+C during the shutdown cannot cut it short.
class TStopSignals {
 public:
  TStopSignals() {
    sigemptyset(&FSignals);
    sigaddset(&FSignals, SIGINT);
    sigaddset(&FSignals, SIGTERM);
    sigaddset(&FSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &FSignals, nullptr);
  }
  ~TStopSignals() { Release(); }
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The host stays until Release.
  void Forward(TWebHost& host) {
    FHost = &host;
    FWaiter = std::thread([this] {
      int signal = 0;
      sigwait(&FSignals, &signal);
      std::lock_guard lock(FLock);
      if (FHost) FHost->Quit();
    });
  }

  void Release() {
    {
      std::lock_guard lock(FLock);
      FHost = nullptr;
    }
    if (!FWaiter.joinable()) return;
    // Ends the wait when no signal came; harmless when one did.
    pthread_kill(FWaiter.native_handle(), SIGTERM);
    FWaiter.join();
  }

 private:
  sigset_t FSignals;
  std::mutex FLock;
  TWebHost* FHost = nullptr;
  std::thread FWaiter;
};

// Releases the signals before the host goes.
struct TReleaseSignals {
  TStopSignals& Signals;
  ~TReleaseSignals() { Signals.Release(); }
};

}  // namespace

void PrintUsage(std::ostream& out, const char* program) {
  out << "usage:\n"
      << "  " << program << " [--port N] [--web-dir DIR] [--font-dir DIR] [FILE]\n"
      << "      the browser designer: serves the designer on 127.0.0.1, at port " << kDefaultPort
      << " or the next free one\n"
      << "      (--port N: that port, 0 for any free one), prints the address to open, opens FILE as\n"
      << "      the form when given, and runs until Ctrl+C; --web-dir DIR serves the page from DIR\n"
      << "      (default: the project's web folder), --font-dir DIR the Liberation fonts (default:\n"
      << "      Debian's fonts-liberation2); it does not start when a file of the page is missing\n"
      << "  " << program << " script FILE\n"
      << "      runs a designer script (FILE \"-\" reads standard input)\n"
      << "  " << program << " convert [--text | --binary] IN OUT\n"
      << "      converts the form file IN (binary when it starts with TPF0, else text) into OUT, written\n"
      << "      atomically: as text with --text, as binary with --binary, else as text when OUT ends in\n"
      << "      .lfm, .form or .txt and otherwise in the form IN is not in (.dfm holds either); OUT gets\n"
      << "      IN's very bytes when the forms are the same; status 0, or 2 with \"zarvo-ide: IN: line N:\n"
      << "      MESSAGE\" (\"offset N:\" for binary IN) on an error\n"
      << "  " << program << " check FILE...\n"
      << "      reads each form file as the designer would, both design packages installed, and prints\n"
      << "      FILE:LINE: MESSAGE (FILE: offset N: MESSAGE for a binary form) for each it would refuse;\n"
      << "      objects of classes no package installs are carried, not refused; status 0 when every\n"
      << "      file opens, 1 when one does not\n"
      << "  " << program << " --help\n"
      << "      prints this\n";
}

int RunBrowserDesigner(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    PrintUsage(std::cout, argv[0]);
    return 0;
  }
  TWebHostOptions options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const TUsageError& e) {
    std::cerr << "error: " << e.Message << "\n";
    PrintUsage(std::cerr, argv[0]);
    return 2;
  }
  // A page that goes away mid-answer must not end the designer.
  signal(SIGPIPE, SIG_IGN);
  try {
    TStopSignals signals;
    TWebHost host(options, std::cerr);
    signals.Forward(host);
    TReleaseSignals release{signals};
    std::cout << host.Address() << std::endl;
    host.Run();
    return 0;
  } catch (const SysUtils::Exception& e) {
    std::cerr << "error: " << e.ClassName() << ": " << e.Message() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "error: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
  }
  return 2;
}

}  // namespace Ide::Web
