#include "tests/platform/media/MediaTestSupport.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace orv::media;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orv-media-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

int countFiles(const fs::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

namespace {

constexpr int levelStep = 30;
constexpr int levelBase = 15;

int levelOf(int digit) { return levelBase + digit * levelStep; }

int digitOf(int level) {
    const int digit = static_cast<int>(std::lround(static_cast<double>(level - levelBase) / levelStep));
    if (digit < 0 || digit > 7 || std::abs(level - levelOf(digit)) > 10) return -1;
    return digit;
}

void fill(PixelBuffer& buffer, int x0, int x1, int grey) {
    for (int y = 0; y < buffer.height; ++y) {
        std::uint8_t* row = buffer.row(y);
        for (int x = x0; x < x1; ++x) {
            row[4 * x + 0] = static_cast<std::uint8_t>(grey);
            row[4 * x + 1] = static_cast<std::uint8_t>(grey);
            row[4 * x + 2] = static_cast<std::uint8_t>(grey);
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace

PixelBuffer numberedFrame(int index, int width, int height, PixelFormat format) {
    PixelBuffer buffer = PixelBuffer::make(width, height, format);
    fill(buffer, 0, width / 2, levelOf(index % 8));
    fill(buffer, width / 2, width, levelOf(index / 8));
    return buffer;
}

int frameNumber(const PixelBuffer& frame) {
    if (frame.empty()) return -1;
    const int y = frame.height / 2;
    const std::uint8_t* left = frame.row(y) + 4 * (frame.width / 4);
    const std::uint8_t* right = frame.row(y) + 4 * (3 * frame.width / 4);
    const int low = digitOf(left[1]);
    const int high = digitOf(right[1]);
    if (low < 0 || high < 0) return -1;
    return high * 8 + low;
}

void writeNumberedMovie(const std::string& path, const NumberedMovie& movie) {
    MediaWriter writer(path, movie.container);
    VideoWriterSettings video;
    video.codec = movie.codec;
    video.width = movie.width;
    video.height = movie.height;
    video.frameDuration = movie.frameDuration;
    video.keyFrameInterval = movie.keyFrameInterval;
    video.bitRate = movie.bitRate;
    video.constantBitRate = movie.constantBitRate;
    video.transform = movie.transform;
    writer.addVideoInput(video);
    if (movie.withSound) {
        AudioWriterSettings audio;
        audio.codec = movie.container == ContainerFormat::mov ? AudioCodec::pcm24 : AudioCodec::aac;
        writer.addAudioInput(audio);
    }
    writer.start();
    for (int i = 0; i < movie.frames; ++i)
        writer.appendVideo(numberedFrame(i, movie.width, movie.height), movie.frameDuration.multiplied(i));
    if (movie.withSound) {
        const auto frames = static_cast<std::int64_t>(std::llround(movie.frameDuration.seconds() * movie.frames * 48000));
        std::vector<float> tone(static_cast<std::size_t>(2 * frames));
        for (std::int64_t i = 0; i < frames; ++i)
            tone[2 * i] = tone[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / 48000.0));
        writer.appendAudio(tone);
    }
    writer.finish();
}

namespace {

int spawn(const std::vector<std::string>& arguments, int outputFd) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    return pid;
}

int wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
    const int pid = spawn(arguments, -1);
    return pid < 0 ? -1 : wait(pid);
}

std::string programOutput(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const int pid = spawn(arguments, pipeFds[1]);
    close(pipeFds[1]);
    std::string output;
    std::array<char, 4096> buffer;
    ssize_t got;
    while ((got = read(pipeFds[0], buffer.data(), buffer.size())) > 0) output.append(buffer.data(), static_cast<std::size_t>(got));
    close(pipeFds[0]);
    if (pid < 0 || wait(pid) != 0) return {};
    return output;
}
