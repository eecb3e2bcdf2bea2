/* The fair yardstick of the cipher's speed: the run of bare_cipher.c as a
 * careful C programmer would write it for speed, the mark the whole program
 * is held to. Each remainder is taken by a multiplication, as a compiler
 * cannot do for a divisor it learns only at run time; the input file and
 * the keyfile are each read into memory whole; what the loop changes is held
 * where the compiler can keep it in registers, and the fontstring's move is
 * a fixed run of 16-byte moves. Otherwise it is the same loop, with the same
 * ciphertext.
 *
 *     fair_cipher STATEFILE
 *
 * STATEFILE as for bare_cipher. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { endMarker = 26 };

/* n mod d for 0 <= n < 2^16 and 1 <= d < 2^16, with c = 2^32 / d rounded
 * up: the low half of c * n holds the fraction n / d closely enough. */
struct divisor {
    uint32_t d, c;
};

static struct divisor divisorOf(uint32_t d) {
    struct divisor r;
    r.d = d;
    r.c = 0xFFFFFFFFu / d + 1u;
    return r;
}

static inline int remainderOf(struct divisor v, uint32_t n) {
    return (int)(((uint64_t)(v.c * n) * v.d) >> 32);
}

/* A whole file up to its end or its first byte 26. */
static unsigned char* readWhole(const char* name, size_t* length) {
    int fd = open(name, O_RDONLY);
    struct stat st;
    unsigned char* bytes;
    size_t capacity, count = 0;
    ssize_t got;
    char* end;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(name);
        exit(2);
    }
    capacity = (size_t)st.st_size + 1;
    bytes = malloc(capacity);
    if (!bytes) exit(2);
    for (;;) {
        if (count == capacity) {
            capacity *= 2;
            bytes = realloc(bytes, capacity);
            if (!bytes) exit(2);
        }
        got = read(fd, bytes + count, capacity - count);
        if (got <= 0) break;
        count += (size_t)got;
    }
    close(fd);
    end = memchr(bytes, endMarker, count);
    *length = end ? (size_t)((unsigned char*)end - bytes) : count;
    return bytes;
}

/* The run's key material, as the state file gives it. */
static int startKeySum, level, autokey, prng, keytextLength, haveFont, haveKeyfile;
static uint32_t startRandom;
static unsigned char startKeytext[256], startFont[95];
static const unsigned char* keyfile;
static size_t keyfileLength;

/* What the loop changes, in one place that the compiler keeps in
 * registers: the loop's function holds it and never lets its address out. */
struct run {
    int keySum, keytextIndex, plainCheck;
    uint32_t randomState;
    size_t keyfileNext;
    unsigned char keytext[256];
    /* The fontstring with room behind it: a character goes to the end by
     * six 16-byte moves, each reading past what the one before wrote. */
    unsigned char font[192];
};

static struct divisor by95, byLength, byLevel, bySize[96];

/* The keyfile's next byte, from its start again when it has ended. */
static inline int keyfileByte(struct run* r) {
    if (r->keyfileNext == keyfileLength) {
        r->keyfileNext = 0;
        if (keyfileLength == 0) return 0;
    }
    return keyfile[r->keyfileNext++];
}

static inline void keyStep(struct run* r) {
    int k = r->keySum;
    if (autokey) k += r->plainCheck;
    if (prng) {
        r->randomState = 134775813u * r->randomState + 1u;
        k += (int)(((uint64_t)(r->randomState >> 1) * 95u) >> 31);
    }
    if (haveKeyfile) k += keyfileByte(r);
    if (keytextLength) {
        int i = remainderOf(byLength, (uint32_t)r->keytextIndex);
        k += r->keytext[i];
        k += r->keytext[remainderOf(byLength, (uint32_t)k)];
        r->keytext[i] = (unsigned char)(remainderOf(by95, (uint32_t)k) + 32);
    }
    if (haveFont) {
        int j, t, n;
        k += r->font[remainderOf(by95, (uint32_t)k)];
        j = remainderOf(bySize[95 - remainderOf(by95, (uint32_t)r->keytextIndex)], (uint32_t)k);
        t = r->font[j];
        for (n = j + 1; n < j + 1 + 96; n += 16) {
            unsigned char chunk[16];
            memcpy(chunk, r->font + n, sizeof chunk);
            memcpy(r->font + n - 1, chunk, sizeof chunk);
        }
        r->font[94] = (unsigned char)t;
        k += t + j + 1;
    }
    r->keySum = k & 8191;
    r->keytextIndex = 1 + (r->keytextIndex & 16383);
}

/* The steps before one symbol, then the symbol through the reflection. */
static inline int encipher(struct run* r, int symbol) {
    int extra = remainderOf(byLevel, (uint32_t)r->keySum), n;
    for (n = 0; n <= extra; n++) keyStep(r);
    return remainderOf(by95, (uint32_t)(r->keySum + 95 - symbol));
}

static void start(struct run* r, double skip) {
    double n;
    r->keySum = startKeySum;
    r->keytextIndex = 0;
    r->plainCheck = 0;
    r->randomState = startRandom;
    r->keyfileNext = 0;
    memcpy(r->keytext, startKeytext, sizeof r->keytext);
    memset(r->font, 0, sizeof r->font);
    memcpy(r->font, startFont, sizeof startFont);
    if (haveKeyfile)
        for (n = 1; n <= skip; n++) keyfileByte(r);
}

/* Into `out`, which has room for two symbols a byte; the count written. */
static size_t encrypt(const unsigned char* in, size_t length, unsigned char* out, double skip) {
    struct run r;
    int bank = 1;
    size_t at, count = 0;
    start(&r, skip);
    for (at = 0; at < length; at++) {
        int c = in[at], index, own, residue;
        index = (c + 224) & 255;
        own = (index - 1) / 90 + 1;
        residue = index - 90 * (own - 1);
        if (own != bank) {
            out[count++] = (unsigned char)(32 + encipher(&r, 90 + own));
            bank = own;
        }
        out[count++] = (unsigned char)(32 + encipher(&r, residue));
        r.plainCheck = remainderOf(by95, (uint32_t)(c + r.plainCheck));
    }
    return count;
}

static size_t decrypt(const unsigned char* in, size_t length, unsigned char* out, double skip) {
    struct run r;
    int bank = 1;
    size_t at, count = 0;
    start(&r, skip);
    for (at = 0; at < length; at++) {
        int c = in[at], index, symbol, byte;
        index = (c + 224) & 255;
        if (index > 94) continue;
        symbol = encipher(&r, index);
        if (symbol > 90) {
            bank = symbol - 90;
            continue;
        }
        byte = (32 + symbol + 90 * (bank - 1)) & 255;
        out[count++] = (unsigned char)byte;
        r.plainCheck = remainderOf(by95, (uint32_t)(byte + r.plainCheck));
    }
    return count;
}

static size_t fromHex(const char* hex, unsigned char* into, size_t capacity) {
    size_t n = 0;
    unsigned v;
    if (strcmp(hex, "-") == 0) return 0;
    while (n < capacity && sscanf(hex + 2 * n, "%2x", &v) == 1) into[n++] = (unsigned char)v;
    return n;
}

int main(int argc, char** argv) {
    char name[64], value[1024], keyfileName[1024] = "-", inputName[1024] = "",
                                outputName[1024] = "";
    int encrypting = 1, fd, d;
    double skip = 0;
    FILE* state;
    unsigned char *in, *output;
    size_t inLength, outputCount, done = 0;
    if (argc != 2 || !(state = fopen(argv[1], "r"))) {
        fprintf(stderr, "usage: fair_cipher STATEFILE\n");
        return 2;
    }
    while (fscanf(state, "%63s %1023s", name, value) == 2) {
        if (!strcmp(name, "encrypt"))
            encrypting = atoi(value);
        else if (!strcmp(name, "level"))
            level = atoi(value);
        else if (!strcmp(name, "keysum"))
            startKeySum = atoi(value);
        else if (!strcmp(name, "autokey"))
            autokey = atoi(value);
        else if (!strcmp(name, "prng"))
            prng = atoi(value);
        else if (!strcmp(name, "random"))
            startRandom = (uint32_t)strtoul(value, NULL, 10);
        else if (!strcmp(name, "keytext"))
            fromHex(value, startKeytext, sizeof startKeytext);
        else if (!strcmp(name, "keytextlength"))
            keytextLength = atoi(value);
        else if (!strcmp(name, "fontstring"))
            haveFont = fromHex(value, startFont, sizeof startFont) == 95;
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
    by95 = divisorOf(95);
    byLevel = divisorOf((uint32_t)level);
    if (keytextLength) byLength = divisorOf((uint32_t)keytextLength);
    for (d = 1; d <= 95; d++) bySize[d] = divisorOf((uint32_t)d);

    if (strcmp(keyfileName, "-") != 0) {
        haveKeyfile = 1;
        keyfile = readWhole(keyfileName, &keyfileLength);
    }
    in = readWhole(inputName, &inLength);
    /* At most two symbols a byte. */
    output = malloc(2 * inLength + 1);
    if (!output) return 2;
    outputCount =
        encrypting ? encrypt(in, inLength, output, skip) : decrypt(in, inLength, output, skip);

    fd = open(outputName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        perror(outputName);
        return 2;
    }
    while (done < outputCount) {
        ssize_t n = write(fd, output + done, outputCount - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    if (fsync(fd) != 0 || close(fd) != 0) return 1;
    {
        char directory[1024];
        char* slash;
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
