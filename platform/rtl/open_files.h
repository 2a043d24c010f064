#pragma once
// How many files and sockets the process may hold open at once.

// Raises the process's soft limit on open files to its hard limit (a server
// with thousands of connections needs more than the usual 1024). Returns the
// limit in force afterwards.
long RaiseOpenFilesLimit();
