// Files and folders a run makes before its results are final: the hidden
// files beside each output and the private plug-in folder. Each one is
// tracked from the moment it exists, so that a failed run removes it and an
// interrupted one (SIGINT, SIGTERM) does too, before the process dies of the
// signal as usual. One implementation per platform.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace cabguard::sim {

// Creates a new, empty, private file named prefix plus a random tail in dir
// and opens it for writing. Null (with error, the reason) when it cannot.
std::FILE* createTemporaryFile(const std::filesystem::path& dir, const std::string& prefix,
                               std::filesystem::path& created, std::string& error);

// Creates a new private folder, prefix plus a random tail, in the system's
// temporary folder. False (with error) when it cannot.
bool createTemporaryFolder(const std::string& prefix, std::filesystem::path& created,
                           std::string& error);

// Tracks a file about to be made by name inside a tracked folder (a copy, a
// script). False when there is no room left to track it.
bool trackTemporary(const std::filesystem::path& file);
// Stops tracking: the file has been put in place under its final name.
void untrackTemporary(const std::filesystem::path& path);
// Removes a tracked file, or a tracked folder with everything in it, and
// stops tracking it and whatever it held.
void removeTemporary(const std::filesystem::path& path);

// A helper program (gnuplot) that writes into temporary files: an
// interruption stops it and waits for it before removing them. 0: none.
void trackChildProcess(long id);

// Makes SIGINT and SIGTERM remove every tracked file and folder first. Safe
// to call more than once.
void installInterruptCleanup();

// Gives a finished temporary file the permissions of the file it replaces
// (and its owner, where allowed), or those of a new file under the user's
// umask when target does not exist yet.
bool adoptTargetAttributes(const std::filesystem::path& temporary,
                           const std::filesystem::path& target, std::string& error);

}  // namespace cabguard::sim
