#pragma once

// A core dump of the program would hold its secrets (the password typed or saved, the session, the
// download server's credentials) in a file on the disk. The program forbids them for itself and the
// processes it starts, at the very start. A developer who wants one takes it under gdb
// ("generate-core-file"), which this limit does not stop.
void ForbidCoreDumps();
