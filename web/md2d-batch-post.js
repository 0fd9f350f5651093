// The standard streams are terminals only where Node's are: the progress bar shows on a
// terminal alone, as the native program's does (this emscripten would call every one a
// terminal).
/* global addOnInit, FS, require */
addOnInit(() => {
  const tty = require('tty');
  for (let fd = 0; fd < 3; ++fd)
    if (FS.streams[fd])
      FS.streams[fd].tty = tty.isatty(fd);
});
