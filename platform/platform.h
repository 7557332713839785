// Every operating-system call of the program goes through this interface.
// One implementation for POSIX (*_posix.cpp) and one for Win32 (*_win32.cpp);
// CMake picks one.
//
// Paths given to these functions are in the system's own form: the program
// composes them with pathSeparator, so on POSIX a "\" is a plain character
// of a name, as the system sees it.
//
// Every name and text is UTF-8 inside the program. On POSIX it goes to the
// system as the bytes it is; on Windows it is converted to and from the
// system's UTF-16 at each call, and a name that is not valid UTF-8 is
// refused (the call fails) rather than guessed at. Sizes of the caller's
// buffers count bytes of the UTF-8 text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DirEntry {
  std::string name;
  bool isDirectory = false;
  bool isHidden = false;     // POSIX: the name begins with "."
  /// A symbolic link (POSIX) or a reparse point that names another file or
  /// folder (Win32: symbolic links, junctions), to a file or to a folder.
  bool isLink = false;
  /// Neither a file nor a folder (POSIX: a FIFO, socket or device), which
  /// would block or mean nothing when read as an image.
  bool isSpecial = false;
  /// The file's size where the listing tells it without a further call
  /// (Win32); 0 where it does not (POSIX: the walk's open handle tells).
  std::uint64_t size = 0;
  /// The entry's inode where the listing gives it (POSIX), else 0: the walk
  /// checks that the folder it enters is the one it listed.
  std::uint64_t index = 0;
};

/// What a file's contents were read from: its device or volume and inode or
/// file index, with its size and modification time.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && index == o.index && size == o.size && modified == o.modified;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

/// All entries of a folder except "." and "..", in the order the system
/// delivers them. False (and no entries) when the folder cannot be read.
/// On Windows an entry whose name is not valid UTF-16 is left out: the
/// program could not name it back to the system.
bool listFolder(const char* folder, std::vector<DirEntry>* entries);

/// A directory search on one name: false when nothing of that name exists.
bool findEntry(const char* name, DirEntry* entry);

/// True when `path` names a folder (not a file of that name).
bool isFolder(const char* path);

enum class FileKind { Regular, Folder, Other };

/// What a path names, links followed: its kind (Other: a FIFO, socket or
/// device, which would block or mean nothing when read) and its size.
struct FileFacts {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
};

/// The facts of `path`. False when it cannot be had (it does not exist, a
/// folder on the way cannot be searched ...): *reason then holds the
/// system's own words for why.
bool fileFacts(const char* path, FileFacts* facts, std::string* reason);

/// The system's own words for why the last failed call of this thread
/// failed ("No such file or directory").
std::string lastErrorText();

/// The current folder; false when it does not fit `size` bytes with the
/// terminator (never cut) or cannot be had.
bool getCurrentFolder(char* buffer, std::size_t size);
bool setCurrentFolder(const char* path);

/// The path from the root: a relative path joined to the current folder;
/// empty when the current folder cannot be had.
std::string absolutePathOf(const std::string& path);

/// Changes into a folder given in the system's own form, taken as it is: a
/// bare name as listFolder gave it, "..", or a path from getCurrentFolder.
/// Relative to the current folder, so it works at any depth.
bool enterFolder(const char* nativeName);

/// A file of the current folder opened by the walk, and the identity of
/// what it reads, taken from the open handle.
struct OpenedFile {
  void* system = nullptr;
  FileIdentity identity;
};

enum class OpenResult {
  Opened,
  NotAFile,  ///< a link, a folder, a FIFO or device: not opened, nothing said
  Failed,    ///< *reason holds the system's words
};

/// Opens `name` of the current folder for reading without following a
/// link, and without blocking on a FIFO put in its place since the listing.
OpenResult openListedFile(const char* name, OpenedFile* file, std::string* reason);

/// Reads on from where the last read ended; the bytes read (fewer at the
/// end of the file or on a read error).
std::size_t readOpenedFile(OpenedFile* file, unsigned char* dest, std::size_t count);

/// The opened file as a stream, for readers that take a FILE*; it stays the
/// file's until closeOpenedFile.
FILE* streamOfOpenedFile(OpenedFile* file);

void closeOpenedFile(OpenedFile* file);

/// Identifies a folder (device and inode; volume and file index), so that
/// a walk can tell it is back where it was.
struct FolderMark {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FolderMark& other) const { return volume == other.volume && index == other.index; }
};

/// Marks the current folder; false when it cannot be identified.
bool markCurrentFolder(FolderMark* mark);

/// A listed sub-folder, opened without following a link.
struct OpenedFolder {
  void* system = nullptr;
  std::string name;
  FolderMark mark;
};

/// Opens the sub-folder `entry` of the current folder: never through a link
/// or a reparse point, and only when it is still the folder listed (where
/// the listing gave its identity). False, with nothing open, otherwise.
bool openListedFolder(const DirEntry& entry, OpenedFolder* folder);

/// Makes the opened folder the current one: the folder opened, whatever
/// its name names by now.
bool enterOpenedFolder(OpenedFolder* folder);

void closeOpenedFolder(OpenedFolder* folder);

/// The entries of a folder opened and entered (enterOpenedFolder), as
/// listFolder gives them, and the folder closed: on POSIX read through the
/// handle already open, so that the folder is opened once for entering and
/// listing; on Windows, which lists by name, the current folder is listed
/// while the handle still holds it.
bool listEnteredFolder(OpenedFolder* folder, std::vector<DirEntry>* entries);

/// Full path of the running executable, in the system's own form; false
/// when it does not fit `size` bytes with the terminator.
bool getExecutablePath(char* buffer, std::size_t size);

enum class MoveResult { Moved, AlreadyExists, AccessDenied, Failed, Changed };

/// Moves a file without ever replacing an existing one. Moving a file onto
/// its own name succeeds and changes nothing; onto the same file under a
/// name spelled otherwise (a case-insensitive file system, or on POSIX a
/// second hard link) it succeeds and leaves the file under the target's
/// name only. Across file systems the data is copied under a temporary name
/// (see isUnfinishedCopyName) in the target folder, made durable, put in
/// place without replacing, and only then is the source removed.
MoveResult moveFile(const char* from, const char* to);

/// moveFile, but only while `from` still names the file of `expected` (its
/// identity as it was read): otherwise Changed and nothing moves, since a
/// name may not be given to contents that did not earn it. The identity is
/// looked at just before the move. For any other failure *reason gets the
/// system's own words.
MoveResult moveReadFile(const char* from, const char* to, const FileIdentity& expected, std::string* reason);

/// Calls a test can hook in where a race with another program would strike,
/// to change the tree at that very moment: before the walk opens a listed
/// folder, and before a file's identity is checked for its move. Both null
/// in the program.
struct RaceSeam {
  void (*beforeEnteringFolder)(const char* name) = nullptr;
  void (*beforeMovingFile)(const char* from) = nullptr;
  /// Between the check of a file's identity and its move.
  void (*afterCheckingFile)(const char* from) = nullptr;
};
extern RaceSeam raceSeam;

/// True for the temporary name a copy across file systems has until it is
/// whole ("~Nuvo7800-copy-" and numbers, ending in ".part": never an image
/// name). A file of such a name is always redundant: the source is removed
/// only after its copy is in place.
bool isUnfinishedCopyName(const char* name);

/// Writes `size` bytes to a new file under a temporary name (see
/// isUnfinishedCopyName) in the folder of `to`: *temporary gets its path.
/// False, with nothing left and *reason the system's words, when any of it
/// fails. The caller makes it durable (makeFilesDurable), then puts it in
/// place with moveFile (never replacing), or removes it.
bool writeTemporaryBeside(const char* to, const unsigned char* data, std::size_t size, std::string* temporary,
                          std::string* reason);

/// Whether a new file can be made in `folder`: an empty one is made under
/// a temporary name (see isUnfinishedCopyName) and removed at once. False,
/// with *reason the system's words, where none can (a read-only folder or
/// medium).
bool folderTakesNewFiles(const char* folder, std::string* reason);

/// Makes the data of files already written and closed durable, many at
/// once: far cheaper than one file at a time where the system can start
/// writing them all back before waiting for the first. One entry per path:
/// empty when that file is durable, else the system's words.
std::vector<std::string> makeFilesDurable(const std::vector<std::string>& paths);

/// Makes the entries of folders durable: the names files were just moved
/// to survive a power cut. On POSIX each folder is synced (once, however
/// many files moved into it); on Windows every move is written through
/// already, and nothing is left to do. One entry per folder: empty when it
/// is durable, else the system's words.
std::vector<std::string> makeFoldersDurable(const std::vector<std::string>& folders);

/// Replaces `to` with `from` in one step (for files the program rewrites
/// whole: a reader sees either the old or the new file, never a cut one).
bool replaceFile(const char* from, const char* to);

/// Removes a file; false when it could not be removed.
bool removeFile(const char* path);

/// True while `path` names the file of `expected` (not a link to it).
bool sameFileAs(const char* path, const FileIdentity& expected);

/// Removes `path` only while it still names the file of `expected`: a
/// source is given up only when it is the file whose bytes were placed.
bool removeReadFile(const char* path, const FileIdentity& expected);

/// Flushes a file's data to the disk before it is renamed into place.
bool syncFile(FILE* file);

enum class FolderResult { Created, AlreadyExists, FailedWithoutCode, Failed };

/// Creates one folder (not its parents).
FolderResult createFolderAt(const char* path);

/// Removes a folder only when it is empty; false otherwise.
bool removeEmptyFolder(const char* path);

/// The identity of the file `path` names (not of a link's target); false
/// when it names no regular file.
bool fileIdentityAt(const char* path, FileIdentity* identity);

/// A run that only looks (a preview) forbids every change: while forbidden,
/// the calls that would make, move, replace or remove a file or folder, or
/// open one for writing, fail and change nothing. A safety net beneath the
/// preview's own bookkeeping, so that no path it overlooked writes.
void forbidChanges(bool forbidden);
bool changesForbidden();
/// True for an fopen mode that writes ("w", "a", "r+" ...).
bool isWritingMode(const char* mode);

/// fopen: every file the program reads or writes is opened here.
FILE* openFile(const char* path, const char* mode);

/// Starts the information-box thread. The thread shows the box and clears
/// *open when it is closed; on POSIX there is no box and no thread, and
/// *open is cleared at once. False when the thread cannot be started;
/// *errorCode then holds the system's error code.
bool startInfoBox(const char* text, const char* title, std::atomic<bool>* open,
                  unsigned long* errorCode);

/// A thread for one piece of work beside the caller's own (the second half
/// of a large DAT). startWorkThread is false when no thread can be had: the
/// caller then does the work itself. Every started thread is joined.
struct WorkThread {
  void* system = nullptr;
};
bool startWorkThread(WorkThread* thread, void (*work)(void*), void* argument);
void joinWorkThread(WorkThread* thread);

/// A thread kept for a run that does pieces of work in turn beside the
/// caller (images' hashes while the walk reads the next files). The thread
/// is started by the first post(); without one the work is done at post().
/// post() says the work's number; waitFor() returns once the work of that
/// number (and every one before it) is done. A sleeping thread is woken
/// when a few pieces wait, or by waitFor(). The destructor does what was
/// posted and ends the thread.
class WorkLoop {
 public:
  WorkLoop();
  ~WorkLoop();
  WorkLoop(const WorkLoop&) = delete;
  WorkLoop& operator=(const WorkLoop&) = delete;

  std::uint64_t post(void (*work)(void*), void* argument);
  void waitFor(std::uint64_t number);

 private:
  struct State;
  State* state_;
};

/// How many processors the program may run on (at least 1).
unsigned processorCount();

/// A file's bytes mapped read-only into memory (POSIX; on Windows files are
/// read instead). Reading a large file into fresh memory costs far more than
/// mapping the system's cached pages. Every page is read in as the mapping
/// is made, so a read error refuses the mapping; a file cut short by another
/// program while it is mapped still ends the program (SIGBUS) when the lost
/// bytes are read.
struct MappedFile {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  void* system = nullptr;
};

/// Maps a regular file of 1 to `limit` bytes. False, with nothing mapped,
/// for anything else or when the system cannot map it: the caller then
/// reads the file as usual.
bool mapFile(const char* path, std::size_t limit, MappedFile* file);
void unmapFile(MappedFile* file);

/// Sleeps for the given milliseconds (the shut-down wait polls).
void sleepMilliseconds(unsigned milliseconds);

/// The lock of a state folder: one run at a time may change what it keeps.
/// Held through an open file of the folder (flock on POSIX, LockFileEx on
/// Windows), so that it goes with the process however that ends; the file
/// holds the holder's words, for the run that finds it locked.
struct RunLock {
  void* system = nullptr;
  std::string path;
};

enum class LockResult {
  Locked,    ///< this run holds it now
  Held,      ///< another process holds it: *holder has its words
  Failed,    ///< no lock can be had here: *holder has the system's words
};

/// Takes the lock of the file `path` without waiting, writing `words`
/// into it once held.
LockResult lockRunFile(const char* path, const std::string& words, RunLock* lock, std::string* holder);

/// Removes the lock's file and lets the lock go (a later run finds no file).
void unlockRunFile(RunLock* lock);

/// The number of this process.
unsigned long processNumber();

// ---- Paths ----

/// The separator of the system's paths as a one-character text: "\" on
/// Windows, "/" on POSIX. Every path the program composes, and so every
/// path it prints, is separated by it.
extern const char pathSeparator[];

/// True for a character that separates folders in the system's paths: "/"
/// on POSIX, where "\" belongs to a name; "\" and "/" on Windows.
bool isPathSeparator(char c);

/// Where a text file goes when the start folder cannot take it, ending with
/// the separator: the root of drive C ("C:\") on Windows, the user's home
/// folder on POSIX. Empty when there is none (no home folder).
std::string textFallbackFolder();

/// The one folder of the collect mode, ending with the separator:
/// "h:\temp\" on Windows, "temp" in the user's home folder on POSIX.
/// Empty when there is none (no home folder).
std::string collectFolder();

// ---- Environment, per-user state and the console ----

/// The value of an environment variable; false when it is not set (or, on
/// Windows, is not valid UTF-16).
bool environmentValue(const char* name, std::string* value);

/// The command line's words as UTF-8, the program's own name first: on
/// POSIX `argv` as it is; on Windows the words of the system's UTF-16
/// command line, since `argv` there is in the ANSI code page and loses every
/// character outside it (`argv` as it is only when that line cannot be read
/// whole).
std::vector<std::string> programArguments(int argc, const char* const* argv);

/// fputs for text shown to a person: where `stream` is a Windows console,
/// the UTF-8 text goes to it as UTF-16, so that every name shows as it is
/// whatever the console's code page (bytes that are not UTF-8 show as
/// U+FFFD). Files and pipes get the bytes as they are, on every system.
void putText(const char* text, FILE* stream);

/// True where a program keeps its database and settings beside its
/// executable (Win32); false where they belong in the user's own folders
/// (POSIX), since an installed program's folder is not the user's to write.
bool stateBesideExecutable();

/// True when standard input and standard output are both terminals, so
/// that a person can be there to answer a prompt.
bool standardStreamsAreTerminals();

/// True when standard error is a terminal: a person watches it, and a line
/// of progress may be drawn there.
bool standardErrorIsTerminal();

/// The width in columns of the terminal standard error shows on; 0 when it
/// is no terminal or does not say.
std::size_t standardErrorColumns();

/// A steady clock in milliseconds, for pacing what a person watches.
std::uint64_t steadyMilliseconds();

// ---- Memory ----

/// Called once at the start of the program: lets the C library's allocator
/// keep freed memory for the next allocation instead of handing it back to
/// the system at every free. Reading one archive after another allocates and
/// frees the same few hundred KB each time (libarchive's buffers, the
/// decoder's dictionary); handed back, every archive pays for those pages
/// again in page faults, which cost more than decoding a small archive.
/// Where the allocator has no such setting this does nothing.
void keepFreedMemoryForReuse();
