/*
 * Builds the media tests' fixtures: a temporary folder deleted with its contents, movies whose
 * frames carry their own index as two grey levels, and ffmpeg or ffprobe child processes started
 * through posix_spawnp with standard error discarded. writeNumberedMovie writes through
 * MediaWriter; for open groups it first writes a ProRes copy that way and then re-encodes it with
 * the ffmpeg command. frameNumber reverses numberedFrame. keyFrameKinds combines ffprobe's packet
 * flags with a scan of an Annex B copy of the picture stream.
 */
#include "tests/platform/media/MediaTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace orv::media;

TempDir::TempDir() {
    // mkdtemp needs a writable, null-terminated buffer whose trailing six X's it replaces, hence
    // the copy into a vector.
    std::string pattern = (fs::temp_directory_path() / "orv-media-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

int countFiles(const fs::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

namespace {

// Digit d is stored as grey 15 + 30·d, so digits 0 to 7 give the levels 15, 45, …, 225, leaving 30
// levels between neighbours.
constexpr int levelStep = 30;
constexpr int levelBase = 15;

int levelOf(int digit) { return levelBase + digit * levelStep; }

int digitOf(int level) {
    // Rounds to the nearest digit and rejects anything outside 0 to 7 or more than 10 levels from
    // that digit's grey. Example: 50 gives 1.17, so digit 1 at 45, off by 5, accepted; 62 gives
    // 1.57, so digit 2 at 75, off by 13, rejected.
    const int digit = static_cast<int>(std::lround(static_cast<double>(level - levelBase) / levelStep));
    if (digit < 0 || digit > 7 || std::abs(level - levelOf(digit)) > 10) return -1;
    return digit;
}

void fill(PixelBuffer& buffer, int x0, int x1, int grey) {
    for (int y = 0; y < buffer.height; ++y) {
        std::uint8_t* row = buffer.row(y);
        for (int x = x0; x < x1; ++x) {
            // All three colour bytes get the same grey and alpha is 255, so the frame reads the
            // same whether the buffer is BGRA or RGBA.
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
    // Example: index 19 fills the left half with level 105 (19 % 8 = 3) and the right half with
    // level 75 (19 / 8 = 2).
    fill(buffer, 0, width / 2, levelOf(index % 8));
    fill(buffer, width / 2, width, levelOf(index / 8));
    return buffer;
}

int frameNumber(const PixelBuffer& frame) {
    if (frame.empty()) return -1;
    const int y = frame.height / 2;
    // Samples the middle row at a quarter and three quarters of the width, well away from the edge
    // between the halves; byte 1 is green in both BGRA and RGBA.
    const std::uint8_t* left = frame.row(y) + 4 * (frame.width / 4);
    const std::uint8_t* right = frame.row(y) + 4 * (3 * frame.width / 4);
    const int low = digitOf(left[1]);
    const int high = digitOf(right[1]);
    if (low < 0 || high < 0) return -1;
    // Example: low 3 and high 2 give 2 · 8 + 3 = 19.
    return high * 8 + low;
}

void writeNumberedMovie(const std::string& path, const NumberedMovie& movie) {
    if (movie.openGroups) {
        // Near-lossless ProRes first, then x264 with open groups.
        if (movie.codec != VideoCodec::h264 || movie.container != ContainerFormat::mp4 || movie.withSound)
            throw std::invalid_argument("open groups of pictures: H.264 pictures alone in MP4");
        // The copy has openGroups cleared, so the recursive call takes the plain writer path and
        // ends there.
        NumberedMovie source = movie;
        source.openGroups = false;
        source.codec = VideoCodec::prores422HQ;
        source.container = ContainerFormat::mov;
        const std::string sourcePath = path + ".source.mov";
        writeNumberedMovie(sourcePath, source);
        // An interval of 0 is raised to 1 so keyint and min-keyint still get a positive value.
        const int keyint = std::max(movie.keyFrameInterval, 1);
        const std::string params = "open_gop=1:bframes=2:b-adapt=0:scenecut=0:keyint=" + std::to_string(keyint) +
                                   ":min-keyint=" + std::to_string(keyint);
        const int result = runProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", sourcePath, "-c:v", "libx264",
                                       "-pix_fmt", "yuv420p", "-b:v", std::to_string(movie.bitRate), "-x264-params",
                                       params, path});
        // The ProRes copy is removed before the result is checked, so it does not stay behind when
        // ffmpeg fails.
        fs::remove(sourcePath);
        if (result != 0) throw std::runtime_error("ffmpeg could not write " + path);
        return;
    }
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
        // Example: 10 frames of 1/30 s last 0.333 s, giving 16000 frames at 48 kHz and a buffer of
        // 32000 interleaved floats.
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
    // Standard output goes to the given descriptor, or to /dev/null when it is negative; standard
    // error always goes to /dev/null.
    if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number rather than a pid; every failure collapses to -1.
    if (started != 0) return -1;
    return pid;
}

int wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A child ended by a signal reports -1, the same as a failed waitpid.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
    const int pid = spawn(arguments, -1);
    return pid < 0 ? -1 : wait(pid);
}

KeyFrameKinds keyFrameKinds(const std::string& path) {
    KeyFrameKinds kinds;
    std::istringstream flags(programOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "packet=flags", "-of", "csv=p=0", path}));
    // With csv=p=0 each line holds one packet's flags, and a K among them marks a key packet.
    for (std::string line; std::getline(flags, line);) kinds.keyPackets += line.find('K') != std::string::npos;
    const std::string codec = programOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=codec_name", "-of", "csv=p=0", path});
    const bool hevc = codec.rfind("hevc", 0) == 0;
    // The picture units with start codes, as a decoder reads them.
    const std::string units = path + (hevc ? ".hevc" : ".h264");
    runProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-bsf:v",
                hevc ? "hevc_mp4toannexb" : "h264_mp4toannexb", "-f", hevc ? "hevc" : "h264", units});
    std::ifstream file(units, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Looks for the three-byte start code 00 00 01; a four-byte start code ends in the same three
    // bytes, so both forms are found.
    for (std::size_t at = 0; at + 3 < bytes.size(); ++at) {
        if (bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 1) continue;
        const auto header = static_cast<unsigned char>(bytes[at + 3]);
        // H.264: type 5. HEVC: IDR_W_RADL (19) and IDR_N_LP (20).
        const int type = hevc ? (header >> 1) & 0x3f : header & 0x1f;
        kinds.idrPictures += hevc ? (type == 19 || type == 20) : type == 5;
    }
    fs::remove(units);
    return kinds;
}

std::string programOutput(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const int pid = spawn(arguments, pipeFds[1]);
    // The parent closes its copy of the write end so read() returns 0 once the child exits;
    // otherwise the loop below would never end.
    close(pipeFds[1]);
    std::string output;
    std::array<char, 4096> buffer;
    ssize_t got;
    while ((got = read(pipeFds[0], buffer.data(), buffer.size())) > 0) output.append(buffer.data(), static_cast<std::size_t>(got));
    close(pipeFds[0]);
    // The collected output is thrown away when the spawn failed or the child exited with a nonzero
    // code.
    if (pid < 0 || wait(pid) != 0) return {};
    return output;
}
