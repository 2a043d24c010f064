#pragma once
// A thread that does background work gives way to the others.

// Lowers the calling thread's scheduling priority (a higher nice value), so
// that the process's other threads get the processor first when it is short.
void LowerThisThreadsPriority();
