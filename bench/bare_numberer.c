/* The yardstick of numberer's speed: its two passes as a bare C program,
 * with no checks: the line reader, the classifier, the symbol table, the
 * include stack, the substitution of references and the output, each file
 * through a buffer of 4096 bytes.
 *
 *     bare_numberer START STEP SUPPRESS ELIMINATE DIGITS INPUT SHOWN OUTPUT
 *
 * SUPPRESS and ELIMINATE are 0 or 1, DIGITS the conditional digits that are
 * on ("-" for none), INPUT the full name of the main file, SHOWN its name in
 * the error list. Include names are opened as written, upper-cased, from
 * the current directory.
 *
 * The source errors go to standard error as numberer's command line lists
 * them ("FILE:LINE: error: message", then ": name" when there is one), each
 * once, in the order of the lines: pass 2 takes the same decisions as pass
 * 1, so it reports again every error but those of the symbol table. Beside
 * them the warnings, "FILE:LINE: warning: message", once for a line: a line
 * cut after 255 characters (as read, or as rewritten), and a TAB inside a
 * string (before any comment) that became a blank. The generated sources
 * hold no control bytes in names, so names are written as they are. The
 * exit status is 1 after source errors; warnings alone leave it 0.
 *
 * The output is written to a new file beside it, synced, renamed into place
 * and its directory synced, as numberer leaves it. Written from the rules of
 * the numbering, not from numberer's code: the benchmark asserts that both
 * give the same output and the same error list byte for byte. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { bufferSize = 4096, maxText = 255, levels = 4, capacity = 110 };
enum { highest = 65529, endOfFile = 26 };

struct input {
    int fd, atEnd, source;
    long lineNumber;
    size_t count, next;
    char name[maxText + 1];
    unsigned char buffer[bufferSize];
};

static struct input stack[levels];
static int depth;

static int pass, suppress, eliminate, undefinedReference, errorCount;
static int flags[10];
static long currentLine, lineCount, start, step;
static const char* outputName;

static char symbolNames[capacity][maxText + 1];
static size_t symbolLengths[capacity];
static long symbolNumbers[capacity];
static int symbols;

/* The shown names of the files read, in the order each pass opens them. */
static char** sources;
static int sourceCount, sourceRoom, filesOpened;

/* The last error, as the screen shows it. */
static long errorNumber;
static char errorName[maxText + 1], errorMessage[25];

/* Errors of the symbol table, found in pass 1 only: listed in pass 2 at
 * their line. */
struct pending {
    long sequence, line;
    int source;
    const char* message;
    char name[maxText + 1];
};
static struct pending* pendings;
static int pendingCount, pendingRoom, pendingNext;

static unsigned char output[bufferSize];
static size_t outputCount;
static int outputFd;

static void flushOutput(void) {
    size_t done = 0;
    while (done < outputCount) {
        ssize_t n = write(outputFd, output + done, outputCount - done);
        if (n <= 0) exit(3);
        done += (size_t)n;
    }
    outputCount = 0;
}

static void put(const char* bytes, size_t n) {
    while (n > 0) {
        size_t part;
        if (outputCount == bufferSize) flushOutput();
        part = bufferSize - outputCount;
        if (part > n) part = n;
        memcpy(output + outputCount, bytes, part);
        outputCount += part;
        bytes += part;
        n -= part;
    }
}

static size_t decimal(long number, char* digits) {
    char reversed[24];
    size_t n = 0, i;
    do {
        reversed[n++] = (char)('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (i = 0; i < n; i++) digits[i] = reversed[n - 1 - i];
    return n;
}

static void printPlace(int source, long line) {
    if (source >= 0) fputs(sources[source], stderr);
    fprintf(stderr, ":%ld: error: ", line);
}

static void printPending(long upTo) {
    while (pendingNext < pendingCount && pendings[pendingNext].sequence <= upTo) {
        struct pending* p = &pendings[pendingNext++];
        printPlace(p->source, p->line);
        fputs(p->message, stderr);
        if (p->name[0]) fprintf(stderr, ": %s", p->name);
        fputc('\n', stderr);
    }
}

static void reportError(long number, const char* name, size_t length, const char* message) {
    int source = -1;
    long line = lineCount;
    errorNumber = number;
    memcpy(errorName, name, length);
    errorName[length] = 0;
    strcpy(errorMessage, message);
    errorCount++;
    if (depth > 0) {
        source = stack[depth - 1].source;
        line = stack[depth - 1].lineNumber;
    }
    if (pass == 1) {
        struct pending* p;
        if (strcmp(message, "Duplicate Symbol") != 0 &&
            strcmp(message, "Symbol Table Overflow") != 0)
            return;
        if (pendingCount == pendingRoom) {
            pendingRoom = pendingRoom ? 2 * pendingRoom : 64;
            pendings = realloc(pendings, (size_t)pendingRoom * sizeof *pendings);
        }
        p = &pendings[pendingCount++];
        p->sequence = lineCount;
        p->source = source;
        p->line = line;
        p->message = message;
        strcpy(p->name, errorName);
        return;
    }
    printPending(lineCount);
    printPlace(source, line);
    fputs(message, stderr);
    if (length) fprintf(stderr, ": %s", errorName);
    fputc('\n', stderr);
}

static int refill(struct input* f) {
    ssize_t got;
    if (f->atEnd) return 0;
    got = read(f->fd, f->buffer, bufferSize);
    f->next = 0;
    f->count = got > 0 ? (size_t)got : 0;
    if (got <= 0) f->atEnd = 1;
    return got > 0;
}

static int hasMoreLines(struct input* f) {
    if (f->atEnd || (f->next == f->count && !refill(f))) return 0;
    if (f->buffer[f->next] == endOfFile) {
        f->atEnd = 1;
        return 0;
    }
    return 1;
}

static int lineCut; /* the line being handled has its warning for a cut */

static void reportWarning(const char* message) {
    int source = -1;
    long line = lineCount;
    if (depth > 0) {
        source = stack[depth - 1].source;
        line = stack[depth - 1].lineNumber;
    }
    if (pass != 2) return;
    printPending(lineCount);
    if (source >= 0) fputs(sources[source], stderr);
    fprintf(stderr, ":%ld: warning: %s\n", line, message);
}

static void noteCut(void) {
    if (lineCut) return;
    lineCut = 1;
    reportWarning("line cut at 255 characters");
}

/* A carriage return, a line feed or the two together end a line; a byte 26
 * ends the file. Only the first 255 characters are kept. */
static size_t readLine(struct input* f, char* line) {
    size_t length = 0;
    f->lineNumber++;
    for (;;) {
        int c;
        if (f->next == f->count && !refill(f)) return length;
        c = f->buffer[f->next];
        if (c == endOfFile) {
            f->atEnd = 1;
            return length;
        }
        f->next++;
        if (c == 13) {
            if ((f->next < f->count || refill(f)) && f->buffer[f->next] == 10) f->next++;
            return length;
        }
        if (c == 10) return length;
        if (length < maxText)
            line[length++] = (char)c;
        else
            noteCut();
    }
}

static void trim(char** text, size_t* length) {
    while (*length > 0 && ((*text)[*length - 1] == ' ' || (*text)[*length - 1] == '\t')) --*length;
    while (*length > 0 && (**text == ' ' || **text == '\t')) {
        ++*text;
        --*length;
    }
}

static void upper(char* text, size_t length) {
    size_t i;
    for (i = 0; i < length; i++)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = (char)(text[i] - 'a' + 'A');
}

static long lookup(const char* name, size_t length) {
    int i;
    for (i = symbols - 1; i >= 0; i--)
        if (symbolLengths[i] == length && memcmp(symbolNames[i], name, length) == 0)
            return symbolNumbers[i];
    return 0;
}

static void defineLabel(const char* name, size_t length, long number) {
    if (lookup(name, length) > 0) {
        reportError(lineCount, name, length, "Duplicate Symbol");
        return;
    }
    if (symbols == capacity) {
        reportError(lineCount, name, length, "Symbol Table Overflow");
        return;
    }
    memcpy(symbolNames[symbols], name, length);
    symbolLengths[symbols] = length;
    symbolNumbers[symbols] = number;
    symbols++;
}

static void advanceLineNumber(void) {
    if (currentLine > highest - step)
        reportError(currentLine, "", 0, "Number Exceeds65529");
    else
        currentLine += step;
}

static int openInput(const char* name, const char* shown) {
    struct input* f;
    struct stat info;
    int i, fd;
    if (depth == levels || strcmp(name, outputName) == 0) return 0;
    for (i = 0; i < depth; i++)
        if (strcmp(name, stack[i].name) == 0) return 0;
    fd = open(name, O_RDONLY);
    if (fd < 0) return 0;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return 0;
    }
    f = &stack[depth++];
    f->fd = fd;
    f->atEnd = 0;
    f->count = f->next = 0;
    f->lineNumber = 0;
    strcpy(f->name, name);
    f->source = filesOpened++;
    if (f->source == sourceCount) {
        if (sourceCount == sourceRoom) {
            sourceRoom = sourceRoom ? 2 * sourceRoom : 64;
            sources = realloc(sources, (size_t)sourceRoom * sizeof *sources);
        }
        sources[sourceCount++] = strdup(shown);
    }
    return 1;
}

static int inputExhausted(void) {
    while (depth > 0 && !hasMoreLines(&stack[depth - 1])) close(stack[--depth].fd);
    return depth == 0;
}

/* The number and, unless blanks are eliminated, a blank; a text that starts
 * with a digit always gets the blank. */
static void writeNumber(long number, char first) {
    char digits[24];
    put(digits, decimal(number, digits));
    if (!eliminate || (first >= '0' && first <= '9')) put(" ", 1);
}

static void writeLine(long number, const char* text, size_t length) {
    writeNumber(number, text[0]);
    put(text, length);
    put("\r\n", 2);
}

static int textCut; /* append lost characters */

static void append(char* out, size_t* n, const char* bytes, size_t length) {
    if (length > maxText - *n) {
        length = maxText - *n;
        textCut = 1;
    }
    memcpy(out + *n, bytes, length);
    *n += length;
}

/* References become line numbers, blanks outside strings are collapsed or
 * removed, a comment is kept or cut. */
static size_t substitute(const char* text, size_t length, char* out) {
    size_t n = 0, i;
    int inString = 0;
    char previous = ' ';
    textCut = 0;
    for (i = 0; i < length; i++) {
        char c = text[i];
        if (c == '"') inString = !inString;
        if (inString) {
            if (n < maxText)
                out[n++] = c;
            else
                textCut = 1;
        } else if (c == ' ') {
            if (!eliminate && previous != ' ' && n < maxText) out[n++] = c;
        } else if (c == '\'') {
            if (!suppress) append(out, &n, text + i, length - i);
            break;
        } else if (c == '[') {
            char name[maxText + 1], digits[24];
            char* p = name;
            size_t close = i + 1, k;
            long number;
            while (close < length && text[close] != ']') close++;
            k = close - i - 1;
            memcpy(name, text + i + 1, k);
            trim(&p, &k);
            upper(p, k);
            number = lookup(p, k);
            if (number == 0) {
                undefinedReference = 1;
                reportError(lineCount, p, k, "Undefined Symbol");
                number = highest;
            }
            append(out, &n, digits, decimal(number, digits));
            previous = '0';
            i = close;
            continue;
        } else if (n < maxText) {
            out[n++] = c;
        } else {
            textCut = 1;
        }
        previous = c;
    }
    if (textCut) noteCut();
    return n;
}

static void classifyLine(void) {
    char room[maxText + 8], rewritten[maxText + 1], data[maxText + 1];
    char *line = room + 1, *text;
    size_t n, i, textLength;
    int substituteIt = 0;

    lineCut = 0;
    n = readLine(&stack[depth - 1], line);
    {
        int quoted = 0, comment = 0, tabInString = 0;
        for (i = 0; i < n; i++) {
            if (line[i] == '\t') {
                if (quoted && !comment) tabInString = 1;
                line[i] = ' ';
            } else if (line[i] == '"' && !comment) {
                quoted = !quoted;
            } else if (line[i] == '\'' && !quoted) {
                comment = 1;
            }
        }
        if (tabInString) reportWarning("TAB in a string becomes a blank");
    }
    trim(&line, &n);
    if (n > 0 && line[0] >= '0' && line[0] <= '9') {
        if (flags[line[0] - '0']) {
            line++;
            n--;
            trim(&line, &n);
        } else {
            /* A variant not chosen stays as a comment. */
            if (n == maxText) {
                n--;
                noteCut();
            }
            *--line = '\'';
            n++;
        }
    }
    if (n == 0) return;

    text = line;
    textLength = n;
    switch (line[0]) {
    case '\'':
        if (suppress) return;
        break;
    case '=':
        line++;
        n--;
        trim(&line, &n);
        if (n == 0) return;
        memcpy(data, "DATA ", 5);
        textLength = 5;
        textCut = 0;
        append(data, &textLength, line, n);
        if (textCut) noteCut();
        text = data;
        break;
    case '[': {
        char *label = line + 1, *rest;
        size_t close = 1, labelLength, restLength;
        while (close < n && line[close] != ']') close++;
        labelLength = close - 1;
        upper(label, labelLength);
        if (labelLength == 0) {
            label = "[]";
            labelLength = 2;
        }
        if (pass == 1) defineLabel(label, labelLength, currentLine);
        rest = line + close + 1;
        restLength = close < n ? n - close - 1 : 0;
        trim(&rest, &restLength);
        if (restLength > 0 && rest[0] == '\'' && suppress) restLength = 0;
        if (restLength == 0) {
            if (pass == 2) {
                writeNumber(currentLine, '\'');
                put("'", 1);
                if (!suppress) put(label, labelLength);
                put("\r\n", 2);
            }
            advanceLineNumber();
            return;
        }
        text = rest;
        textLength = restLength;
        substituteIt = 1;
        break;
    }
    case '!':
        line++;
        n--;
        trim(&line, &n);
        if (n == 0) return;
        text = line;
        textLength = n;
        break;
    case '%': {
        char shown[maxText + 1];
        line++;
        n--;
        trim(&line, &n);
        memcpy(shown, line, n);
        shown[n] = 0;
        line[n] = 0;
        upper(line, n);
        if (!openInput(line, shown)) reportError(lineCount, line, n, "Include File Ignored");
        return;
    }
    default: substituteIt = 1; break;
    }

    if (pass == 2) {
        if (substituteIt) {
            textLength = substitute(text, textLength, rewritten);
            text = rewritten;
        }
        writeLine(currentLine, text, textLength);
    }
    advanceLineNumber();
}

static void runPass(int which, const char* input, const char* shown) {
    pass = which;
    undefinedReference = 0;
    currentLine = start;
    lineCount = 0;
    filesOpened = 0;
    openInput(input, shown);
    while (!inputExhausted()) {
        lineCount++;
        classifyLine();
    }
}

int main(int argc, char** argv) {
    char temporary[4096], directory[4096];
    const char* digits;
    char* slash;
    int fd;
    if (argc != 9) {
        fprintf(stderr,
                "usage: bare_numberer START STEP SUPPRESS ELIMINATE DIGITS INPUT SHOWN OUTPUT\n");
        return 2;
    }
    start = atol(argv[1]);
    step = atol(argv[2]);
    suppress = atoi(argv[3]);
    eliminate = atoi(argv[4]);
    for (digits = argv[5]; *digits; digits++)
        if (*digits >= '0' && *digits <= '9') flags[*digits - '0'] = 1;
    outputName = argv[8];
    setvbuf(stderr, NULL, _IOFBF, 1 << 16);

    runPass(1, argv[6], argv[7]);
    snprintf(temporary, sizeof temporary, "%s.part", outputName);
    outputFd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (outputFd < 0) {
        perror(temporary);
        return 3;
    }
    runPass(2, argv[6], argv[7]);
    if (undefinedReference) put("65529 END\r\n", 11);
    printPending(lineCount + 1);
    flushOutput();
    if (fsync(outputFd) != 0 || close(outputFd) != 0 || rename(temporary, outputName) != 0)
        return 3;
    strcpy(directory, outputName);
    slash = strrchr(directory, '/');
    if (slash)
        *slash = 0;
    else
        strcpy(directory, ".");
    fd = open(directory, O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) return 3;
    close(fd);
    fflush(stderr);
    return errorCount ? 1 : 0;
}
