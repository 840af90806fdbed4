// The one-line zlib program that the checksums' CRC-32 and Adler-32 are set against: reads a
// file in 1 MiB pieces and prints its zlib crc32 (or, with --adler, adler32) in hexadecimal.
//
// zlib_crc32 [--adler] FILE

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

int main(int argc, char** argv)
{
    const bool adler = argc == 3 && std::strcmp(argv[1], "--adler") == 0;
    const int fd = argc >= 2 ? ::open(argv[argc - 1], O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return 1;
    std::vector<unsigned char> buf(1 << 20);
    uLong sum = adler ? adler32(0, nullptr, 0) : crc32(0, nullptr, 0);
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
        sum = adler ? adler32_z(sum, buf.data(), size_t(n)) : crc32_z(sum, buf.data(), size_t(n));
    std::printf("%08lx\n", sum);
    return 0;
}
