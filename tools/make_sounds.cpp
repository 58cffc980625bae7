// Writes the program's three sounds (sound_07, sound_10, sound_11) as 16-bit stereo PCM WAV
// files at 44,100 Hz. Everything is computed from fixed formulas, so the files come out the same
// byte for byte on every run:
//   ordilux_make_sounds resources/sounds
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Frame
{
    double left = 0;
    double right = 0;
};

using Signal = std::vector<Frame>;

Signal silence(double seconds)
{
    return Signal(size_t(std::lround(seconds * kRate)));
}

// A struck bell: a few partials decaying exponentially, with a short attack against clicks.
void addBell(Signal &out, double start, double frequency, double gain, double decay, double pan)
{
    const size_t first = size_t(std::lround(start * kRate));
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.05}};
    for (size_t i = first; i < out.size(); ++i) {
        const double t = double(i - first) / kRate;
        const double attack = std::min(1.0, t / 0.005);
        double value = 0;
        for (const auto &p : partials)
            value += p[1] * std::sin(2 * kPi * frequency * p[0] * t) * std::exp(-t * p[0] / decay);
        value *= gain * attack;
        out[i].left += value * (1.0 - pan);
        out[i].right += value * (1.0 + pan);
    }
}

// A soft buzz (the first odd harmonics of a square wave) between start and end.
void addBuzz(Signal &out, double start, double end, double frequency, double gain)
{
    const size_t first = size_t(std::lround(start * kRate));
    const size_t last = std::min(out.size(), size_t(std::lround(end * kRate)));
    for (size_t i = first; i < last; ++i) {
        const double t = double(i - first) / kRate;
        const double left = double(last - i) / kRate;
        const double envelope = std::min({1.0, t / 0.010, left / 0.030});
        double value = 0;
        for (int k = 1; k <= 7; k += 2)
            value += std::sin(2 * kPi * frequency * k * t) / k;
        value *= gain * envelope;
        out[i].left += value;
        out[i].right += value;
    }
}

// Brings the very end to silence so that no click is heard when the sound stops.
void fadeOut(Signal &out, double seconds)
{
    const size_t length = size_t(std::lround(seconds * kRate));
    for (size_t n = 0; n < length && n < out.size(); ++n) {
        const double g = double(n) / double(length);
        Frame &f = out[out.size() - 1 - n];
        f.left *= g;
        f.right *= g;
    }
}

void put16(std::string &bytes, std::uint16_t v)
{
    bytes += char(v & 0xFF);
    bytes += char(v >> 8);
}

void put32(std::string &bytes, std::uint32_t v)
{
    put16(bytes, std::uint16_t(v & 0xFFFF));
    put16(bytes, std::uint16_t(v >> 16));
}

std::int16_t sample(double v)
{
    return std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

bool writeWav(const std::string &path, const Signal &signal)
{
    const std::uint32_t dataSize = std::uint32_t(signal.size() * 4);
    std::string bytes;
    bytes += "RIFF";
    put32(bytes, 36 + dataSize);
    bytes += "WAVE";
    bytes += "fmt ";
    put32(bytes, 16);
    put16(bytes, 1); // PCM
    put16(bytes, 2); // stereo
    put32(bytes, kRate);
    put32(bytes, kRate * 4);
    put16(bytes, 4);
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, dataSize);
    for (const Frame &f : signal) {
        put16(bytes, std::uint16_t(sample(f.left)));
        put16(bytes, std::uint16_t(sample(f.right)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ordilux_make_sounds OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    // Login accepted: a rising major arpeggio, C6 E6 G6 then C7, left to right.
    Signal accepted = silence(1.30);
    addBell(accepted, 0.00, 1046.50, 0.22, 0.40, -0.3);
    addBell(accepted, 0.11, 1318.51, 0.20, 0.40, 0.0);
    addBell(accepted, 0.22, 1567.98, 0.20, 0.45, 0.3);
    addBell(accepted, 0.36, 2093.00, 0.12, 0.35, 0.0);
    fadeOut(accepted, 0.08);

    // Wrong password: two short low buzzes.
    Signal refused = silence(0.65);
    addBuzz(refused, 0.00, 0.26, 196.00, 0.50);
    addBuzz(refused, 0.34, 0.62, 174.61, 0.50);
    fadeOut(refused, 0.02);

    // Lock: a falling fifth, G5 then C5, short.
    Signal locked = silence(0.49);
    addBell(locked, 0.00, 783.99, 0.25, 0.15, 0.0);
    addBell(locked, 0.12, 523.25, 0.28, 0.18, 0.0);
    fadeOut(locked, 0.05);

    const bool ok = writeWav(dir + "/sound_07.wav", accepted) && writeWav(dir + "/sound_10.wav", refused) &&
                    writeWav(dir + "/sound_11.wav", locked);
    return ok ? 0 : 1;
}
