// Taking the new executable out of a downloaded update package.
#pragma once

#include <string>

// The package's path without its extension is the executable's path, and that path's file name
// the entry taken out: /tmp/u/Brovane.zip gives /tmp/u/Brovane from the entry stored under
// exactly the name Brovane (A to Z in any case; no folder, drive or leading "/"). The target is
// created, or emptied, before the package is read; when that fails EFCreateError reaches the
// caller. Every later failure, including an entry that declares or unpacks to more than 256 MB,
// unpacks to another size than it declares, or does not match its CRC-32, removes the target and
// gives ''. On success the target is made executable by its owner and its path is returned. A
// path without an extension gives ''.
std::string UnzipExecutable(const std::string& ZipFileName);
