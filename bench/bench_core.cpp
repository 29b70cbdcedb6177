// Throughput of the core's codecs and digests on one large random buffer, set against the
// command-line tools a user would reach for instead (against the least ratio to them where one
// is set), and the peak memory each operation needs.
//
// Usage: bench_core [MiB] [runs]   (defaults: 256 MiB, best of 3 runs)

#include "core/Base64Codec.h"
#include "core/DataClassification.h"
#include "core/Digests.h"
#include "core/EncodingRecognizer.h"
#include "core/HexCodec.h"
#include "core/QuotedPrintableCodec.h"
#include "core/UrlCodec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp in runPeer, so each peer tool runs with this process's environment,
// including its PATH.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
// Kept as a double so byte counts divide into fractional MiB in the printouts and in the memory
// budget.
constexpr double MiB = 1024.0 * 1024.0;
// Keep the answers of the operations that only answer a question from being optimised away.
volatile bool resultSink = false;
// Receives each readPass result so the reference pass is not dropped as dead code.
volatile uint64_t passSink = 0;

// Fills the buffer deterministically from the seed, so every run and every peer sees the same
// bytes.
QByteArray randomBuffer(qsizetype size, uint64_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint64_t state = seed;
    qsizetype i = 0;
    // Writes only whole 8-byte words. For a size that is not a multiple of 8, the loop below fills
    // the last 1 to 7 bytes.
    for (; i + 8 <= size; i += 8) {
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        std::memcpy(bytes.data() + i, &z, 8);
    }
    // The tail bytes are shifted out of the generator state itself rather than out of a mixed
    // output word.
    for (; i < size; ++i)
        bytes[i] = char(state >> (8 * (i % 8)));
    return bytes;
}

// Text of the given pieces in a random order, filled up with blanks.
template<size_t N>
QByteArray piecesText(qsizetype size, uint64_t seed, const char *const (&pieces)[N])
{
    // Pieces are written whole and never cut. The text is therefore exactly `size` bytes, and a
    // multi-byte UTF-8 sequence is never split at the end.
    QByteArray text = QByteArray(size, Qt::Uninitialized);
    char *out = text.data();
    char *const end = out + size;
    uint64_t state = seed;
    while (true) {
        // A 64-bit linear congruential step. Its upper bits, taken on the next line, pick the
        // piece.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const char *piece = pieces[(state >> 33) % N];
        const size_t length = std::strlen(piece);
        // Stops at the first drawn piece that no longer fits. No shorter piece is tried, so up to
        // one piece's length minus one is left for blanks.
        if (size_t(end - out) < length)
            break;
        std::memcpy(out, piece, length);
        out += length;
    }
    // Pads the remainder with blanks. When the pieces fill `size` exactly, this is a zero-length
    // memset.
    std::memset(out, ' ', size_t(end - out));
    return text;
}

// UTF-8 text of ASCII words with two-, three- and four-byte characters among them.
QByteArray utf8Text(qsizetype size, uint64_t seed)
{
    // Each piece ends in a blank or a line end, so adjacent pieces stay separate words.
    static const char *const pieces[] = { "the ",
                                          "quick ",
                                          "brown ",
                                          "fox ",
                                          "jumps\n",
                                          "Gr\xc3\xbc\xc3\x9f"
                                          "e ",
                                          "5 \xe2\x82\xac ",
                                          "\xf0\x9f\x98\x80 ",
                                          "na\xc3\xafve ",
                                          "\xe6\x97\xa5\xe6\x9c\xac ",
                                          "over ",
                                          "lazy dogs.\n" };
    // Uses the same seed scheme as asciiText. The two texts differ only in their piece tables.
    return piecesText(size, seed, pieces);
}

// ASCII prose: words, punctuation and line ends.
QByteArray asciiText(qsizetype size, uint64_t seed)
{
    static const char *const pieces[]
        = { "the ",  "quick ",  "brown ",  "fox ",  "jumps\n", "over ",   "a ",         "lazy ",
            "dog. ", "Hello, ", "world! ", "1999 ", "(see ",   "below) ", "well-known " };
    return piecesText(size, seed, pieces);
}

// One plain read of the bytes, eight at a time: the pace of memory that a digest, which must
// read every byte once, cannot pass.
uint64_t readPass(QByteArrayView bytes)
{
    // Four independent XOR accumulators, so consecutive 8-byte loads do not wait on one chain of
    // XORs.
    uint64_t sums[4] = {};
    const char *p = bytes.data();
    // Only whole 32-byte blocks are read. Up to 31 trailing bytes are left out, which is
    // negligible at the sizes used.
    const char *const end = p + bytes.size() / 32 * 32;
    for (; p != end; p += 32) {
        for (int i = 0; i < 4; ++i) {
            uint64_t word;
            // memcpy reads a possibly unaligned word without breaking aliasing rules.
            std::memcpy(&word, p + 8 * i, 8);
            sums[i] ^= word;
        }
    }
    return sums[0] ^ sums[1] ^ sums[2] ^ sums[3];
}

// Returns true only when every byte was written and the file closed without error. fclose is
// checked because buffered data is flushed there.
bool writeFile(const std::string &path, QByteArrayView bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The fwrite result is kept and fclose still runs, so the file is closed even after a short
    // write.
    const bool ok = std::fwrite(bytes.data(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    return std::fclose(f) == 0 && ok;
}

// Reads the file once so that the peers find it in the page cache.
void warmCache(const std::string &path)
{
    // A missing or unreadable file is skipped quietly. The peer run then reports its own failure.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    std::vector<char> chunk(1 << 20);
    // Reads 1 MiB chunks until end of file or an error, discarding them.
    while (read(fd, chunk.data(), chunk.size()) > 0) { }
    close(fd);
}

// Runs argv with the file on standard input and standard output to /dev/null; the wall time
// of the whole process in seconds, or nothing when it fails.
std::optional<double> runPeer(const std::vector<std::string> &argv, const std::string &input)
{
    // The file actions set the child's stdin to the input file and its stdout to /dev/null, so the
    // peer's output costs nothing to store.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    // The clock starts before the spawn, so the figure includes process start-up, such as loading
    // the Python interpreter.
    const auto start = Clock::now();
    pid_t pid = 0;
    // posix_spawnp looks the program up on PATH. A missing tool gives a nonzero result here.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    // A peer killed by a signal, or one exiting nonzero, counts as failed, as does a failed wait.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the number after a /proc/self/status field such as "VmRSS:", in kB, or -1 when the file
// or the field is missing.
long readStatusKiB(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, length) == 0) {
            // Skips the field name and its colon. atol passes the blanks and stops at " kB".
            value = std::atol(line + length + 1);
            break;
        }
    }
    std::fclose(f);
    return value;
}

// Runs the operation once in a forked child and returns how far its resident memory rose
// above what the process held before (the input among it), in bytes.
std::optional<double> peakGrowth(const std::function<qsizetype()> &operation)
{
    // The child writes its single long result through this pipe back to the parent.
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    // Forking isolates the operation: its memory growth and allocations vanish with the child and
    // do not disturb later measurements in the parent.
    if (pid == 0) {
        close(fds[0]);
        // Start the high-water mark afresh at the child's present size.
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        long growth = -1;
        if (clear >= 0 && write(clear, "5", 1) == 1) {
            close(clear);
            // The baseline is taken after the reset. It includes every buffer main built that the
            // child's earlier reads made resident, the operation's input among them.
            const long before = readStatusKiB("VmRSS:");
            // The output size is ignored here. Only the rise in resident memory matters.
            operation();
            growth = readStatusKiB("VmHWM:") - before;
        }
        // Writes -1 when clear_refs could not be opened or written, which the parent turns into
        // "unknown".
        [[maybe_unused]] const ssize_t written = write(fds[1], &growth, sizeof growth);
        // _exit skips destructors and does not flush the stdio buffers copied from the parent. The
        // parent flushes stdout after each line, so nothing is printed twice.
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    // Blocks until the child writes or exits. A child that dies first gives a short read and no
    // figure.
    const bool got = read(fds[0], &growth, sizeof growth) == sizeof growth;
    close(fds[0]);
    // Reaps the child so no zombie remains between operations.
    waitpid(pid, nullptr, 0);
    if (!got || growth < 0)
        return std::nullopt;
    // Converts from kB to bytes. For example, a growth of 262144 kB becomes 268435456 bytes, or
    // 256 MiB.
    return double(growth) * 1024.0;
}

// Fields are set by aggregate initialisation in main in declaration order. The trailing numbers
// there fill peerInputSize, budget and passBudget in turn.
struct Operation
{
    std::string name;
    // The byte count that the timings are divided by to get MB/s. For decoders, this is the
    // encoded text's size.
    qsizetype inputSize;
    std::function<qsizetype()> ours; // returns the output size
    std::vector<std::string> peer; // empty: no peer
    // Given to the peer both as standard input and, for the Python peers, as sys.argv[1].
    std::string peerInput;
    qsizetype peerInputSize = 0; // when the peer gets less than the whole input
    double budget = 0; // the ratio to the peer that ours must reach at least; 0: none
    // The share of the speed of one read pass over the input that ours must reach at least,
    // the pass measured beside it; 0: not measured.
    double passBudget = 0;
};

struct Outcome
{
    std::string name;
    // Our speed divided by the peer's speed. Values above 1 mean ours is faster.
    double ratio;
};

// The script reads the file named by sys.argv[1], which is the path placed after the script in the
// peer's argv. It writes `out` to /dev/null, so the conversion must finish as it would for real
// use.
std::string python(const std::string &code)
{
    return "import sys, binascii, urllib.parse\n"
           "data = open(sys.argv[1], 'rb').read()\n"
           "out = "
        + code + "\nopen('/dev/null', 'wb').write(out)\n";
}

} // namespace

int main(int argc, char **argv)
{
    // atoll gives 0 for a non-numeric argument, and that size is not rejected.
    const qsizetype mib = argc > 1 ? std::atoll(argv[1]) : 256;
    // At least one run is enforced, so the best-of loops below always set a time.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const qsizetype size = mib * 1024 * 1024;

    // mkdtemp replaces the Xs in place. The array must therefore be writable, not a string
    // literal.
    char dirTemplate[] = "/tmp/vexlor-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = dirTemplate;

    std::printf("input: %lld MiB of random data (fixed seed), best of %d runs, MB = 10^6 bytes\n",
                static_cast<long long>(mib), runs);
    // The same seed gives the same data on every invocation.
    const QByteArray data = randomBuffer(size, 20261213);
    const QByteArray base64 = Base64Codec::encode(data);
    const QByteArray hex = HexCodec::encode(data);
    const QByteArray quoted = QuotedPrintableCodec::encode(data);
    const QByteArray url = UrlCodec::encode(data);
    const QByteArray text = utf8Text(size, 20261213);
    const QByteArray ascii = asciiText(size, 20261213);
    // makeBuffer's result is built once here, so the binary test times only the classification.
    const ByteBuffer textBuffer = makeBuffer(text);

    const std::string dataFile = dir + "/data.bin";
    const std::string base64File = dir + "/data.b64";
    const std::string hexFile = dir + "/data.hex";
    const std::string quotedFile = dir + "/data.qp";
    const std::string urlFile = dir + "/data.url";
    const std::string textFile = dir + "/text.txt";
    // Python's unquote_to_bytes holds some 20 bytes per input byte and runs at a few MB/s:
    // it gets a prefix, lest it fill the machine's memory for minutes.
    const std::string urlPrefixFile = dir + "/prefix.url";
    // At most 32 << 20 bytes, which is 32 MiB, of the encoded text go to Python. The ratio is
    // later computed on this prefix size.
    const QByteArrayView urlPrefix
        = QByteArrayView(url).first(std::min<qsizetype>(url.size(), 32 << 20));
    if (!writeFile(dataFile, data) || !writeFile(base64File, base64) || !writeFile(hexFile, hex)
        || !writeFile(quotedFile, quoted) || !writeFile(urlFile, url)
        || !writeFile(urlPrefixFile, urlPrefix) || !writeFile(textFile, text)) {
        std::fprintf(stderr, "cannot write the input files under %s\n", dir.c_str());
        return 1;
    }

    // The decoders must give the data back, or their speed means nothing.
    bool roundTripsHold = true;
    // Checks a decoder by comparing its output with the original data byte for byte. A mismatch
    // clears roundTripsHold, which becomes the exit code.
    const auto decodes = [&](const char *name, DecodeResult (*decode)(QByteArrayView),
                             const QByteArray &text) {
        const DecodeResult result = decode(text);
        if (!result.ok() || result.bytes != data) {
            std::printf("%s: DOES NOT GIVE THE DATA BACK %s\n", name, qPrintable(result.error));
            roundTripsHold = false;
        }
    };
    decodes("base64", &Base64Codec::decode, base64);
    decodes("hex", &HexCodec::decode, hex);
    decodes("quoted-printable", &QuotedPrintableCodec::decode, quoted);
    decodes("url", &UrlCodec::decode, url);
    // The UTF-8 text must be judged as text and recognised as UTF-8, or the timings of those two
    // checks below measure a different path.
    if (DataClassification::IsBinaryData(textBuffer)
        || EncodingRecognizer::Recognize(text).kind() != TextEncoding::Kind::Utf8) {
        std::printf("the UTF-8 text is not recognised as UTF-8 text\n");
        roundTripsHold = false;
    }

    // Builds a timed closure that encodes the shared data and returns the output size. Returning
    // the size keeps the work from being discarded.
    const auto encoder = [&data](QByteArray (*encode)(QByteArrayView)) {
        return [&data, encode] {
            return encode(data).size();
        };
    };
    // The closure holds `text` by reference. That is valid because base64, hex, quoted and url
    // live until main returns.
    const auto decoder = [](DecodeResult (*decode)(QByteArrayView), const QByteArray &text) {
        return [decode, &text] {
            return decode(text).bytes.size();
        };
    };
    const auto digest = [&data](Digests::Algorithm algorithm) {
        return [&data, algorithm] {
            // An algorithm that yields no digest counts as output size 0, so its memory budget is
            // input plus 16 MiB.
            return Digests::hexDigest(algorithm, data).value_or(QByteArray()).size();
        };
    };

    const std::vector<Operation> operations = {
        { "base64 encode",
          size,
          encoder(&Base64Codec::encode),
          { "base64", "-w", "76" },
          dataFile },
        { "base64 decode",
          base64.size(),
          decoder(&Base64Codec::decode, base64),
          { "base64", "-d" },
          base64File },
        { "hex encode",
          size,
          encoder(&HexCodec::encode),
          { "basenc", "--base16", "-w", "0" },
          dataFile },
        { "hex decode",
          hex.size(),
          decoder(&HexCodec::decode, hex),
          { "basenc", "--base16", "-d" },
          hexFile },
        { "quoted-printable encode",
          size,
          encoder(&QuotedPrintableCodec::encode),
          { "python3", "-c",
            python("binascii.b2a_qp(data, quotetabs=False, istext=True, header=False)"), dataFile },
          dataFile },
        { "quoted-printable decode",
          quoted.size(),
          decoder(&QuotedPrintableCodec::decode, quoted),
          { "python3", "-c", python("binascii.a2b_qp(data)"), quotedFile },
          quotedFile,
          0,
          2 },
        { "url encode",
          size,
          encoder(&UrlCodec::encode),
          { "python3", "-c", python("urllib.parse.quote_from_bytes(data, safe='').encode('ascii')"),
            dataFile },
          dataFile },
        { "url encode (ASCII text)",
          size,
          [&ascii] { return UrlCodec::encode(ascii).size(); },
          {},
          {} },
        { "url decode",
          url.size(),
          decoder(&UrlCodec::decode, url),
          { "python3", "-c", python("urllib.parse.unquote_to_bytes(data)"), urlPrefixFile },
          urlPrefixFile,
          urlPrefix.size() },
        { "crc32", size, digest(Digests::Algorithm::Crc32), { "cksum" }, dataFile, 0, 0, 0.85 },
        { "md5", size, digest(Digests::Algorithm::Md5), { "md5sum" }, dataFile },
        { "sha1", size, digest(Digests::Algorithm::Sha1), { "sha1sum" }, dataFile },
        { "sha256", size, digest(Digests::Algorithm::Sha256), { "sha256sum" }, dataFile },
        { "sha512", size, digest(Digests::Algorithm::Sha512), { "sha512sum" }, dataFile },
        { "sha3-256",
          size,
          digest(Digests::Algorithm::Sha3_256),
          { "openssl", "dgst", "-sha3-256" },
          dataFile },
        { "sha3-512",
          size,
          digest(Digests::Algorithm::Sha3_512),
          { "openssl", "dgst", "-sha3-512" },
          dataFile },
        // The binary test looks at the first 5001 bytes only; nothing a user runs does the same.
        { "binary test (UTF-8 text)",
          size,
          [&textBuffer] {
              // Writing to the volatile sink keeps the call from being optimised away, since its
              // answer is otherwise unused.
              resultSink = DataClassification::IsBinaryData(textBuffer);
              return qsizetype(0);
          },
          {},
          {} },
        { "encoding recognition (UTF-8 text)",
          size,
          [&text] {
              resultSink = EncodingRecognizer::Recognize(text).kind() == TextEncoding::Kind::Utf8;
              return qsizetype(0);
          },
          { "iconv", "-f", "UTF-8", "-t", "UTF-8" },
          textFile,
          0,
          4 },
    };

    // Tracks the operation with the smallest ratio to its peer, over all operations whose peer
    // ran, budgeted or not.
    std::optional<Outcome> worst;
    std::vector<std::string> overBudget;
    // Each set ratio budget and each set pass budget counts once. The list above sets three: two
    // ratio budgets and one pass budget.
    const auto budgets = std::count_if(operations.begin(), operations.end(),
                                       [](const Operation &op) { return op.budget > 0; })
        + std::count_if(operations.begin(), operations.end(),
                        [](const Operation &op) { return op.passBudget > 0; });
    int budgetsMet = 0;
    for (const Operation &op : operations) {
        // Large sentinels so that the first run always becomes the best.
        double best = 1e300;
        double bestPass = 1e300;
        qsizetype outputSize = 0;
        for (int r = 0; r < runs; ++r) {
            // The read pass is timed just before ours in the same run, so both see the same
            // machine state.
            if (op.passBudget > 0) {
                const auto passStart = Clock::now();
                passSink = readPass(data);
                bestPass = std::min(
                    bestPass, std::chrono::duration<double>(Clock::now() - passStart).count());
            }
            const auto start = Clock::now();
            outputSize = op.ours();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        // Best time in MB of 10^6 bytes. For example, 268435456 bytes in 0.1 s gives about 2684
        // MB/s.
        const double ours = double(op.inputSize) / best / 1e6;
        std::string passText;
        if (op.passBudget > 0) {
            const double pass = double(op.inputSize) / bestPass / 1e6;
            // Share of the read pass. For example, crc32 at 8000 MB/s against a 10000 MB/s pass
            // gives 0.80, below its 0.85 budget.
            const double share = ours / pass;
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, ", read pass %.0f MB/s, %.2f of it (budget %g)%s",
                          pass, share, op.passBudget,
                          share >= op.passBudget ? "" : " BELOW BUDGET");
            passText = buffer;
            budgetsMet += share >= op.passBudget ? 1 : 0;
        }

        std::string peerText = "none";
        std::string ratioText = "n/a";
        if (!op.peer.empty()) {
            // Reads the input once first, so the peer's time is not dominated by disk reads.
            warmCache(op.peerInput);
            std::optional<double> peerBest;
            for (int r = 0; r < runs; ++r) {
                // One failed run discards the whole peer figure. A partial best would mix in a
                // broken run.
                const std::optional<double> t = runPeer(op.peer, op.peerInput);
                if (!t) {
                    peerBest.reset();
                    break;
                }
                peerBest = std::min(peerBest.value_or(1e300), *t);
            }
            if (peerBest) {
                // When the peer gets a prefix, its speed is computed from the prefix size, not the
                // full input.
                const qsizetype peerSize = op.peerInputSize ? op.peerInputSize : op.inputSize;
                const double peer = double(peerSize) / *peerBest / 1e6;
                const double ratio = ours / peer;
                char buffer[96];
                if (op.peerInputSize)
                    std::snprintf(buffer, sizeof buffer, "%.0f MB/s (on the first %.0f MiB)", peer,
                                  double(peerSize) / MiB);
                else
                    std::snprintf(buffer, sizeof buffer, "%.0f MB/s", peer);
                peerText = buffer;
                if (op.budget > 0) {
                    std::snprintf(buffer, sizeof buffer, "%.2f (budget %g)%s", ratio, op.budget,
                                  ratio >= op.budget ? "" : " BELOW BUDGET");
                    budgetsMet += ratio >= op.budget ? 1 : 0;
                } else {
                    std::snprintf(buffer, sizeof buffer, "%.2f", ratio);
                }
                ratioText = buffer;
                if (!worst || ratio < worst->ratio)
                    worst = Outcome { op.name, ratio };
            } else {
                peerText = "failed to run";
            }
        }

        // Runs the operation once more in a child. outputSize comes from the last timed run.
        const std::optional<double> growth = peakGrowth(op.ours);
        // Allows input plus output plus 16 MiB. For example, a 256 MiB input with 341.3 MiB of
        // output gets 613.3 MiB.
        const double budget = double(op.inputSize) + double(outputSize) + 16 * MiB;
        std::string memoryText = "peak memory unknown";
        if (growth) {
            // The growth is measured above a baseline that already holds the input, so the input
            // is added back once.
            const double peak = double(op.inputSize) + *growth;
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "peak %.1f MiB of budget %.1f MiB%s", peak / MiB,
                          budget / MiB, peak <= budget ? "" : " OVER");
            memoryText = buffer;
            if (peak > budget)
                overBudget.push_back(op.name);
        }
        std::printf("%s: ours %.0f MB/s, peer %s, ratio %s%s; %s\n", op.name.c_str(), ours,
                    peerText.c_str(), ratioText.c_str(), passText.c_str(), memoryText.c_str());
        // Flushes each line at once, so progress shows during long runs and the forked child has
        // no buffered output to duplicate.
        std::fflush(stdout);
    }

    // Printed only when at least one peer ran, since otherwise no smallest ratio exists.
    if (worst)
        std::printf("summary: smallest ratio %.2f (%s); memory %s\n", worst->ratio,
                    worst->name.c_str(),
                    overBudget.empty() ? "within input + output + 16 MiB for every operation"
                                       : "over budget for some operations");
    if (budgets > 0)
        std::printf("ratio budgets met: %d of %d\n", budgetsMet, int(budgets));
    // Removal errors are ignored. rmdir succeeds only once every listed file is gone.
    for (const std::string &name :
         { dataFile, base64File, hexFile, quotedFile, urlFile, urlPrefixFile, textFile })
        unlink(name.c_str());
    rmdir(dir.c_str());
    // Only the round-trip and recognition checks set the exit status. Missed budgets are reported
    // but do not fail the run.
    return roundTripsHold ? 0 : 1;
}
