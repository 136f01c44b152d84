// Recovery copies: the unsaved work of a designer kept on disk, so that it
// outlives the designer however that ends (a signal, a crash, kill -9, the
// machine losing power), and the next designer offers it back.
//
// The folder is XDG_STATE_HOME/zarvo-ide (HOME/.local/state/zarvo-ide when
// XDG_STATE_HOME is unset, empty or not absolute), made the user's alone
// (0700; a folder of ours that is open to others is closed, one of another
// user or a symbolic link at its name is refused: nothing is written then).
// Every file is reached through the folder's descriptor, opened without
// following a link, so a link planted at a copy's name is replaced, never
// followed.
//
// A designer's copy is the file
//   form-PID-RANDOM.recovery
// PID its process's ID in decimal, RANDOM eight characters of a-z and 0-9
// drawn once per store, so that two designers (two processes, even of the
// same form, or two stores of one process) never share a copy. Its bytes:
//   zarvo-ide recovery 1\n
//   pid PID\n
//   written MS\n             milliseconds since 1970-01-01 UTC
//   file N\n BYTES\n         the form's file name, N bytes (0: a new form)
//   form N\n BYTES           the form's document as a save would write it
//                            (binary for a form read from a binary file)
// Each write goes to .form-PID-RANDOM.recovery.tmp (0600, made exclusively),
// is flushed to the disk and renamed over the copy, so a copy is always
// whole: the old one or the new one. The store holds the copy locked (flock,
// exclusive) from before the rename until it removes it or the process
// ends, so that another designer tells a live designer's copy (locked) from
// one left behind (unlocked). Where the file system has no locks, the PID
// judges: a copy whose process is alive is not offered.
//
// Claim (at start) takes the copies left behind: regular files of the
// user's of that name pattern that no process holds locked, whose bytes
// read as above. It locks each one it takes, so that a third designer does
// not offer it too, until Discard removes it or the process ends (then it
// is left behind again). A copy that does not read is left alone; the
// temporaries of writes that a killed process did not finish are removed.
//
// Write and Remove may be called from any one thread at a time (the store
// serializes them); Claim and Discard from the thread that owns the store.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rtl/SysUtils.h"

namespace Ide {

using System::String;

// XDG_STATE_HOME/zarvo-ide, or HOME/.local/state/zarvo-ide; empty when
// neither is an absolute path. Either may be null.
String RecoveryFolder(const char* xdgStateHome, const char* home);
// The same from this process's environment.
String RecoveryFolder();

// A copy that another designer left behind, as Claim found it.
struct TRecoveryCopy {
  std::string Id;             // its name in the folder
  String File;                // the form's file; empty for a new form
  std::int64_t Written = 0;   // milliseconds since the epoch
  pid_t Pid = 0;              // the process that wrote it
  String Form;                // the document's bytes
};

// The copy's bytes (the format above), and back; Parse gives nothing for
// bytes that are not a whole copy.
String FormatRecoveryCopy(pid_t pid, std::int64_t written, const String& file, const String& form);
std::optional<TRecoveryCopy> ParseRecoveryCopy(const String& bytes);

class TRecoveryStore {
 public:
  // `folder` empty: the store keeps nothing (every call does nothing).
  explicit TRecoveryStore(String folder);
  // Closes its locks; its copy stays, now left behind.
  ~TRecoveryStore();
  TRecoveryStore(const TRecoveryStore&) = delete;
  TRecoveryStore& operator=(const TRecoveryStore&) = delete;

  bool Enabled() const { return !FFolder.empty(); }
  const String& Folder() const { return FFolder; }
  // This store's copy's path, whether written or not.
  String CopyPath() const;
  bool HasCopy() const;

  // Replaces this store's copy (see above); raises EOSError, saying why,
  // when the folder or the file cannot be made or written.
  void Write(const String& form, const String& file);
  // Removes this store's copy, if any.
  void Remove();

  // The copies left behind, oldest first; each stays locked by this store.
  std::vector<TRecoveryCopy> Claim();
  // Removes a claimed copy (one this store did not claim is left alone).
  void Discard(const std::string& id);
  // Lets a claimed copy go without removing it.
  void Release(const std::string& id);

 private:
  // The folder's descriptor, made and checked as above; raises EOSError.
  int OpenFolder(bool create) const;

  const String FFolder;
  const std::string FName;
  mutable std::mutex FLock;
  // The descriptor that holds this store's copy locked; -1 without a copy.
  int FCopyFd = -1;
  // Claimed copies: their descriptors (holding their locks), by id.
  std::map<std::string, int> FClaimed;
};

// Keeps a store's copy at most kDelay behind the form, writing it off the
// GUI thread. The GUI thread calls Changed after each change (the first
// one after a write schedules the next; those within the delay join it);
// when the delay is up the writer's thread calls `wake`, and the GUI
// thread, finding Due, hands over the form's text with Submit, which the
// writer's thread writes. So a change costs the GUI thread nothing, and a
// write one snapshot of the text whatever changed meanwhile.
class TRecoveryWriter {
 public:
  static constexpr std::chrono::milliseconds kDelay{1000};

  TRecoveryWriter(TRecoveryStore& store, std::function<void()> wake);
  // Finishes the write under way; what is scheduled is dropped.
  ~TRecoveryWriter();
  TRecoveryWriter(const TRecoveryWriter&) = delete;
  TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

  // GUI thread.
  void Changed();
  // Whether the snapshot is due (once per wake).
  bool Due();
  void Submit(String form, String file);
  // The form has no unsaved changes: drops what is scheduled; the writer's
  // thread removes the copy after the write under way (the GUI thread
  // never waits for the disk).
  void Remove();
  // Drops what is scheduled, waits for a write under way and writes this
  // text on the calling thread; the copy's path, or raises EOSError.
  String Flush(const String& form, const String& file);
  // Waits until what was submitted or removed is done (or failed).
  void WaitWritten();
  // The message of the first write that failed since the last success, once.
  std::optional<String> TakeError();

 private:
  void Loop();

  TRecoveryStore& FStore;
  std::function<void()> FWake;
  std::mutex FLock;
  std::condition_variable FSignal;
  std::optional<std::chrono::steady_clock::time_point> FDeadline;
  bool FDue = false;
  std::optional<std::pair<String, String>> FSnapshot;
  bool FWriting = false;
  bool FRemoving = false;
  bool FStop = false;
  bool FFailing = false;
  std::optional<String> FError;
  std::thread FThread;
};

}  // namespace Ide
