/* The yardstick of the cipher's speed: one run of the character transform
 * and the key step as a bare C loop, with no checks, from the key material
 * the dialogue left at the start of the run.
 *
 *     bare_cipher STATEFILE
 *
 * STATEFILE holds one "name value" pair a line (strings in hex, "-" for
 * none): encrypt, level, keysum, autokey, prng, random, keytext,
 * keytextlength, fontstring, keyfile, skip, input, output. Keytext index,
 * plaintext check and bank start at 0, 0 and 1, as every run does.
 *
 * Files are read in large blocks; a byte 26 ends a file for reading. The
 * keyfile is read again from its first byte when it ends. The output is on
 * disk at the end, as sorvek leaves it: the file and its directory synced.
 * Written from the rules of the cipher, not from sorvek's code: the
 * benchmark asserts that both give the same ciphertext byte for byte. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { blockSize = 1 << 16, endMarker = 26 };

struct reader {
    int fd;
    size_t count, next;
    unsigned char buffer[blockSize];
};

static int fill(struct reader* r) {
    ssize_t got = read(r->fd, r->buffer, blockSize);
    r->count = got > 0 ? (size_t)got : 0;
    r->next = 0;
    return r->count != 0;
}

/* The next byte without taking it; -1 at the end or at a byte 26. */
static inline int peek(struct reader* r) {
    if (r->next == r->count && !fill(r)) return -1;
    return r->buffer[r->next] == endMarker ? -1 : r->buffer[r->next];
}

/* The run's key material. */
static int keySum, keytextIndex, plainCheck, level;
static int autokey, prng, keytextLength, haveFont, haveKeyfile;
static uint32_t randomState;
static unsigned char keytext[256], font[95];
static struct reader keyfile, input;

static unsigned char output[blockSize];
static size_t outputCount;
static int outputFd;

static void flushOutput(void) {
    size_t done = 0;
    while (done < outputCount) {
        ssize_t n = write(outputFd, output + done, outputCount - done);
        if (n <= 0) exit(1);
        done += (size_t)n;
    }
    outputCount = 0;
}

static inline void put(int byte) {
    if (outputCount == blockSize) flushOutput();
    output[outputCount++] = (unsigned char)byte;
}

/* The keyfile's next byte, from its start again when it has ended. */
static inline int keyfileByte(void) {
    int c = peek(&keyfile);
    if (c < 0) {
        lseek(keyfile.fd, 0, SEEK_SET);
        keyfile.count = keyfile.next = 0;
        c = peek(&keyfile);
        if (c < 0) return 0;
    }
    keyfile.next++;
    return c;
}

static inline void keyStep(void) {
    int k = keySum;
    if (autokey) k += plainCheck;
    if (prng) {
        randomState = 134775813u * randomState + 1u;
        k += (int)(((uint64_t)(randomState >> 1) * 95u) >> 31);
    }
    if (haveKeyfile) k += keyfileByte();
    if (keytextLength) {
        int i = keytextIndex % keytextLength;
        k += keytext[i];
        k += keytext[k % keytextLength];
        keytext[i] = (unsigned char)(k % 95 + 32);
    }
    if (haveFont) {
        int j, t;
        k += font[k % 95];
        j = k % (95 - keytextIndex % 95); /* 0-based */
        t = font[j];
        memmove(font + j, font + j + 1, (size_t)(94 - j));
        font[94] = (unsigned char)t;
        k += t + j + 1;
    }
    keySum = k & 8191;
    keytextIndex = 1 + (keytextIndex & 16383);
}

/* The steps before one symbol, then the symbol through the reflection. */
static inline int encipher(int symbol) {
    int extra = keySum % level, n;
    for (n = 0; n <= extra; n++) keyStep();
    return (keySum + 95 - symbol) % 95;
}

static void encrypt(void) {
    int bank = 1;
    for (;;) {
        int c = peek(&input), index, own, residue;
        if (c < 0) break;
        input.next++;
        index = (c + 224) & 255;
        own = (index - 1) / 90 + 1;
        residue = index - 90 * (own - 1);
        if (own != bank) {
            put(32 + encipher(90 + own));
            bank = own;
        }
        put(32 + encipher(residue));
        plainCheck = (c + plainCheck) % 95;
    }
}

static void decrypt(void) {
    int bank = 1;
    for (;;) {
        int c = peek(&input), index, symbol, byte;
        if (c < 0) break;
        input.next++;
        index = (c + 224) & 255;
        if (index > 94) continue;
        symbol = encipher(index);
        if (symbol > 90) {
            bank = symbol - 90;
            continue;
        }
        byte = (32 + symbol + 90 * (bank - 1)) & 255;
        put(byte);
        plainCheck = (byte + plainCheck) % 95;
    }
}

static size_t fromHex(const char* hex, unsigned char* into, size_t capacity) {
    size_t n = 0;
    unsigned v;
    if (strcmp(hex, "-") == 0) return 0;
    while (n < capacity && sscanf(hex + 2 * n, "%2x", &v) == 1) into[n++] = (unsigned char)v;
    return n;
}

static int openOrDie(const char* name, int flags) {
    int fd = open(name, flags, 0666);
    if (fd < 0) {
        perror(name);
        exit(2);
    }
    return fd;
}

int main(int argc, char** argv) {
    char name[64], value[1024], keyfileName[1024] = "-", inputName[1024] = "",
                                outputName[1024] = "";
    int encrypting = 1;
    double skip = 0;
    FILE* state;
    if (argc != 2 || !(state = fopen(argv[1], "r"))) {
        fprintf(stderr, "usage: bare_cipher STATEFILE\n");
        return 2;
    }
    while (fscanf(state, "%63s %1023s", name, value) == 2) {
        if (!strcmp(name, "encrypt"))
            encrypting = atoi(value);
        else if (!strcmp(name, "level"))
            level = atoi(value);
        else if (!strcmp(name, "keysum"))
            keySum = atoi(value);
        else if (!strcmp(name, "autokey"))
            autokey = atoi(value);
        else if (!strcmp(name, "prng"))
            prng = atoi(value);
        else if (!strcmp(name, "random"))
            randomState = (uint32_t)strtoul(value, NULL, 10);
        else if (!strcmp(name, "keytext"))
            fromHex(value, keytext, sizeof keytext);
        else if (!strcmp(name, "keytextlength"))
            keytextLength = atoi(value);
        else if (!strcmp(name, "fontstring"))
            haveFont = fromHex(value, font, sizeof font) == 95;
        else if (!strcmp(name, "keyfile"))
            strcpy(keyfileName, value);
        else if (!strcmp(name, "skip"))
            skip = atof(value);
        else if (!strcmp(name, "input"))
            strcpy(inputName, value);
        else if (!strcmp(name, "output"))
            strcpy(outputName, value);
    }
    fclose(state);
    if (level < 1) level = 1;

    if (strcmp(keyfileName, "-") != 0) {
        double n;
        haveKeyfile = 1;
        keyfile.fd = openOrDie(keyfileName, O_RDONLY);
        for (n = 1; n <= skip; n++) keyfileByte();
    }
    input.fd = openOrDie(inputName, O_RDONLY);
    outputFd = openOrDie(outputName, O_WRONLY | O_CREAT | O_TRUNC);
    if (encrypting)
        encrypt();
    else
        decrypt();
    flushOutput();
    if (fsync(outputFd) != 0 || close(outputFd) != 0) return 1;
    {
        char directory[1024];
        char* slash;
        int fd;
        strcpy(directory, outputName);
        slash = strrchr(directory, '/');
        if (slash)
            *slash = 0;
        else
            strcpy(directory, ".");
        fd = open(directory, O_RDONLY);
        if (fd < 0 || fsync(fd) != 0) return 1;
        close(fd);
    }
    return 0;
}
