#pragma once

// The number of file descriptors the process may hold open (RLIMIT_NOFILE). Below what a
// program needs, the toolkit does not fail cleanly: it aborts while it starts, or hangs in a
// window it can no longer serve, deaf to every signal. So the limit is raised, and checked,
// before the toolkit starts.

// Raises the soft limit to the hard one where the system allows it, and returns the soft limit
// in force afterwards (a very large number where there is none).
long long AfxRaiseDescriptorLimit();
