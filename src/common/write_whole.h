// write_whole: writes bytes to a file descriptor whole, as every output of
// the programs is written: a write cut short by a signal or by room for
// only part of the bytes goes on with the rest.
#ifndef KORVEL_COMMON_WRITE_WHOLE_H_
#define KORVEL_COMMON_WRITE_WHOLE_H_

#include <sys/uio.h>

#include <span>
#include <string_view>

namespace korvel {

// Writes all of `bytes` to `fd`, again after each write that EINTR
// interrupts or that writes only part. Returns 0, or the errno of the write
// that failed (EIO for one that wrote nothing and gave no error).
int write_whole(int fd, std::string_view bytes);
// Writes all of `pieces`, one after the other, to `fd` by writev, as
// above.
int write_whole(int fd, std::span<const iovec> pieces);

}  // namespace korvel

#endif  // KORVEL_COMMON_WRITE_WHOLE_H_
