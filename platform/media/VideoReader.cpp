#include "platform/media/VideoReader.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/PictureConversion.h"
#include "platform/media/Threads.h"

namespace orv::media {

using namespace detail;

namespace {

constexpr std::int64_t noTimestamp = AV_NOPTS_VALUE;
// Jumping forward, a key frame this many frames past the current one makes a
// seek cheaper than decoding through (a flush costs about a pipeline refill).
constexpr std::int64_t seekAheadFrames = 12;
// Frames below this many pixels are converted on the calling thread alone.
constexpr int threadedConversionPixels = 640 * 360;
constexpr int seekAttempts = 12;

const int* coefficientsFor(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M: return sws_getCoefficients(SWS_CS_ITU601);
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return sws_getCoefficients(SWS_CS_BT2020);
        default: return sws_getCoefficients(SWS_CS_ITU709);  // also for untagged video
    }
}

bool isFullRange(const AVFrame& frame) {
    if (frame.color_range == AVCOL_RANGE_JPEG) return true;
    switch (frame.format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return false;
    }
}

ColorTags tagsFor(const AVFrame& frame) {
    ColorTags tags;
    switch (frame.color_primaries) {
        case AVCOL_PRI_BT470BG:
        case AVCOL_PRI_SMPTE170M:
        case AVCOL_PRI_SMPTE240M: tags.primaries = ColorPrimaries::bt601; break;
        case AVCOL_PRI_BT2020: tags.primaries = ColorPrimaries::bt2020; break;
        default: tags.primaries = ColorPrimaries::bt709;
    }
    switch (frame.color_trc) {
        case AVCOL_TRC_IEC61966_2_1: tags.transfer = TransferFunction::srgb; break;
        case AVCOL_TRC_LINEAR: tags.transfer = TransferFunction::linear; break;
        default: tags.transfer = TransferFunction::bt709;
    }
    switch (frame.colorspace) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M: tags.matrix = YCbCrMatrix::bt601; break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: tags.matrix = YCbCrMatrix::bt2020; break;
        default: tags.matrix = YCbCrMatrix::bt709;
    }
    return tags;
}

// Whether an H.264 packet holds an IDR picture (nothing decoded after it
// refers to anything before it), from its NAL unit types: length-prefixed
// units when the stream's extra data is an avcC record, start codes otherwise.
bool holdsIDRPicture(const AVPacket& packet, const AVCodecParameters& parameters) {
    const std::uint8_t* data = packet.data;
    const int size = packet.size;
    if (!data || size <= 0) return false;
    if (parameters.extradata_size >= 7 && parameters.extradata[0] == 1) {
        const int lengthSize = (parameters.extradata[4] & 3) + 1;
        for (int at = 0; at + lengthSize < size;) {
            std::uint32_t length = 0;
            for (int i = 0; i < lengthSize; ++i) length = length << 8 | data[at + i];
            if ((data[at + lengthSize] & 0x1f) == 5) return true;
            if (length == 0 || length > static_cast<std::uint32_t>(size - at - lengthSize)) return false;
            at += lengthSize + static_cast<int>(length);
        }
        return false;
    }
    for (int at = 0; at + 3 < size; ++at)
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1 && (data[at + 3] & 0x1f) == 5) return true;
    return false;
}

}  // namespace

void fitWithin(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
    outWidth = std::max(width, 1);
    outHeight = std::max(height, 1);
    if (maxWidth <= 0 || maxHeight <= 0) return;
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / outWidth, static_cast<double>(maxHeight) / outHeight});
    if (scale >= 1.0) return;
    outWidth = std::max(1, static_cast<int>(std::lround(outWidth * scale)));
    outHeight = std::max(1, static_cast<int>(std::lround(outHeight * scale)));
}

// The key frames of the track in decoding order: the demuxer's index gives
// each one's decoding time when the file is opened; the
// presentation time of each is learned when its packet is read (B-frames put
// a key frame's presentation a little after its decoding). Seeks pick the key
// frame nearest before the wanted frame from it, so they neither start a key
// frame early nor land on one that shows after the wanted frame.
class KeyFrameIndex {
public:
    void build(AVStream* stream) {
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (entry && (entry->flags & AVINDEX_KEYFRAME) && entry->timestamp != noTimestamp)
                entries_.push_back({entry->timestamp, noTimestamp});
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.dts < b.dts; });
    }

    void learn(const AVPacket& packet) {
        if (!(packet.flags & AV_PKT_FLAG_KEY) || packet.dts == noTimestamp || packet.pts == noTimestamp) return;
        auto at = std::lower_bound(entries_.begin(), entries_.end(), packet.dts,
                                   [](const Entry& e, std::int64_t dts) { return e.dts < dts; });
        if (at == entries_.end() || at->dts != packet.dts) at = entries_.insert(at, Entry{packet.dts, noTimestamp});
        at->pts = packet.pts;
    }

    // Where a seek for `target` should start: the presentation time of the
    // nearest key frame whose picture shows at or before the target when that
    // is known, else the target itself (the demuxer then chooses). A key frame
    // decoded at or before the target may still show after it: then the one
    // before it is taken.
    std::int64_t seekTimestamp(std::int64_t target) const {
        auto after = std::upper_bound(entries_.begin(), entries_.end(), target,
                                      [](std::int64_t t, const Entry& e) { return t < e.dts; });
        while (after != entries_.begin()) {
            const Entry& key = *std::prev(after);
            if (key.pts == noTimestamp) return target;
            if (key.pts <= target) return key.pts;
            --after;
        }
        return target;
    }

    // The earliest time at which the key frame nearest before `target` can show.
    std::optional<std::int64_t> keyBefore(std::int64_t target) const {
        auto after = std::upper_bound(entries_.begin(), entries_.end(), target,
                                      [](std::int64_t t, const Entry& e) { return t < e.dts; });
        while (after != entries_.begin()) {
            const Entry& key = *std::prev(after);
            if (key.pts == noTimestamp || key.pts <= target) return key.pts == noTimestamp ? key.dts : key.pts;
            --after;
        }
        return std::nullopt;
    }

private:
    struct Entry {
        std::int64_t dts = noTimestamp;
        std::int64_t pts = noTimestamp;
    };
    std::vector<Entry> entries_;
};

struct VideoReader::State {
    std::string path;
    VideoReaderOptions options;
    InputPtr input;
    int streamIndex = -1;
    AVStream* stream = nullptr;
    AssetTrack track;
    CodecPtr codec;
    PacketPtr packet = makePacket();
    int outputWidth = 0;
    int outputHeight = 0;

    std::int64_t startTimestamp = 0;  // first presentation time, stream time base
    std::int64_t frameDurationTimestamp = 1;
    // Constant frame rate: a frame's own duration says where the next one
    // starts, so the frame at a time is known without decoding the next.
    bool constantRate = false;
    KeyFrameIndex keyFrames;
    MediaTime end = MediaTime::invalid();  // end of the track's time range (invalid when unknown)

    // Position: the current frame and the one after it, both decoded.
    FramePtr current;
    std::int64_t currentPts = noTimestamp;
    FramePtr ahead;
    std::int64_t aheadPts = noTimestamp;
    std::optional<PixelBuffer> currentBuffer;
    bool deliverCurrent = false;
    bool exhausted = false;  // sought past the end

    // Decoder input state.
    bool sentFlush = false;
    // Each seek starts a new generation; frames of an older one still in the
    // decoder are dropped as they come out. A seek that lands on an H.264
    // IDR picture sends it on without flushing the decoder (flushUndecided
    // until the first packet tells): the frames the frame threads were
    // decoding for the old position finish while the new ones start, instead
    // of being waited for by a flush that then refills the threads.
    std::int64_t generation = 0;
    bool flushUndecided = false;
    // The first packet after the seek is an H.264 key frame that is no IDR
    // picture (an open group of pictures' recovery point).
    bool startedAtRecoveryPoint = false;
    // Single frames: after a seek, the input ends (cutShort) at the first
    // packet decoded after sendLimitDts; of what the decoder then gives out,
    // frames shown after keepLimitPts are dropped (frames between them were
    // never sent).
    std::int64_t sendLimitDts = noTimestamp;
    std::int64_t keepLimitPts = noTimestamp;
    bool limitAtKeyFrame = false;  // the limit is the first key frame's packet
    bool cutShort = false;
    bool drained = false;
    int readFailure = 0;  // the error of a failed read, until a seek
    std::int64_t lastPts = noTimestamp;
    std::int64_t firstPacketDts = noTimestamp;
    std::int64_t skipBefore = noTimestamp;
    std::int64_t skippedMaxPts = noTimestamp;

    // Conversion.
    SwsPtr scaler;
    int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1, scalerSpace = -1;
    bool scalerFullRange = false;
    std::unique_ptr<PixelBufferPool> pool;

    Statistics statistics;

    [[noreturn]] void fail(const std::string& what, int code) const {
        throw MediaError(MediaError::Code::decode, quotedName(path) + " " + what + ": " + errorText(code) + ".");
    }

    MediaTime timeOf(std::int64_t timestamp) const { return timeFromStream(timestamp, stream->time_base); }
    std::int64_t timestampOf(const MediaTime& t) const {
        return streamTimestamp(t, stream->time_base, MediaTime::Rounding::towardNegativeInfinity);
    }

    // ---- decoding -------------------------------------------------------

    void feed() {
        if (sentFlush) {  // the decoder wants input after its end: nothing more will come
            drained = true;
            return;
        }
        // A file that could not be read stays failed until a seek reads it
        // again: the demuxer would report its end on the next read, and the
        // clip would seem to stop there.
        if (readFailure < 0) fail("could not be read", readFailure);
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) {
            avcodec_send_packet(codec.get(), nullptr);
            sentFlush = true;
            return;
        }
        if (read < 0) {
            readFailure = read;
            fail("could not be read", read);
        }
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            return;
        }
        if (firstPacketDts == noTimestamp) {  // the first packet after a seek
            firstPacketDts = packet->dts != noTimestamp ? packet->dts : packet->pts;
            const bool h264 = codec->codec_id == AV_CODEC_ID_H264;
            const bool idr = h264 && holdsIDRPicture(*packet, *stream->codecpar);
            startedAtRecoveryPoint = h264 && (packet->flags & AV_PKT_FLAG_KEY) && !idr;
            if (flushUndecided && !idr) flushDecoder();
            flushUndecided = false;
        }
        keyFrames.learn(*packet);
        if (sendLimitDts != noTimestamp && packet->dts != noTimestamp && packet->dts > sendLimitDts) {
            // Nothing shown up to the wanted frame is decoded after this
            // packet: end the input so the decoder gives out what it holds,
            // without decoding frames past it that nobody asked for.
            av_packet_unref(packet.get());
            avcodec_send_packet(codec.get(), nullptr);
            sentFlush = true;
            cutShort = true;
            return;
        }
        // Frames that end at or before the wanted time are needed only as
        // references: let the decoder drop the ones nothing refers to.
        bool skip = skipBefore != noTimestamp && packet->pts != noTimestamp && packet->duration > 0 &&
                    packet->pts + packet->duration <= skipBefore;
        codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        if (skip) skippedMaxPts = std::max(skippedMaxPts == noTimestamp ? packet->pts : skippedMaxPts, packet->pts);
        codec->reordered_opaque = generation;
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) ++statistics.damagedPackets;
        ++statistics.packetsSent;
        if (limitAtKeyFrame && (packet->flags & AV_PKT_FLAG_KEY) && packet->dts != noTimestamp) {
            limitAtKeyFrame = false;
            sendLimitDts = packet->dts;
            keepLimitPts = packet->pts;
        }
        av_packet_unref(packet.get());
    }

    // The next frame in presentation order, or null at the end.
    FramePtr decodeNext() {
        while (!drained) {
            FramePtr frame = makeFrame();
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                if (frame->reordered_opaque != generation) continue;  // decoded for the position before a seek
                ++statistics.framesDecoded;
                std::int64_t pts = frame->best_effort_timestamp;
                if (pts == noTimestamp) pts = lastPts == noTimestamp ? startTimestamp : lastPts + frameDurationTimestamp;
                frame->pts = pts;
                lastPts = pts;
                // Past the limit some frames before it were never sent: not one to show.
                if (cutShort && keepLimitPts != noTimestamp && pts > keepLimitPts) continue;
                return frame;
            }
            if (received == AVERROR_EOF) {
                drained = true;
                break;
            }
            if (received == AVERROR(EAGAIN)) {
                feed();
                continue;
            }
            ++statistics.damagedPackets;  // a frame that failed to decode: go on with the next
        }
        return nullptr;
    }

    void setCurrent(FramePtr frame) {
        current = std::move(frame);
        currentPts = current ? current->pts : noTimestamp;
        currentBuffer.reset();
    }

    void loadAhead() {
        ahead = decodeNext();
        aheadPts = ahead ? ahead->pts : noTimestamp;
    }

    void advance() {
        setCurrent(std::move(ahead));
        loadAhead();
    }

    void resetPosition() {
        current.reset();
        ahead.reset();
        currentPts = aheadPts = noTimestamp;
        currentBuffer.reset();
        deliverCurrent = false;
        exhausted = false;
    }

    void flushDecoder() {
        avcodec_flush_buffers(codec.get());
        ++statistics.flushes;
    }

    void seekTo(std::int64_t timestamp, bool toStart) {
        ++statistics.seeks;
        const std::int64_t target = toStart ? std::min(timestamp, startTimestamp) : timestamp;
        int result = av_seek_frame(input.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD);
        if (result < 0) result = avformat_seek_file(input.get(), streamIndex, INT64_MIN, target, target, 0);
        if (result < 0 && toStart) result = avformat_seek_file(input.get(), -1, INT64_MIN, 0, 0, 0);
        if (result < 0) fail("could not be read at the asked time", result);
        ++generation;
        // Only a frame-threaded H.264 decoder that is still taking input can go on.
        flushUndecided = !sentFlush && readFailure == 0 && codec->codec_id == AV_CODEC_ID_H264 &&
                         (codec->active_thread_type & FF_THREAD_FRAME);
        if (!flushUndecided) flushDecoder();
        resetPosition();
        sentFlush = drained = cutShort = limitAtKeyFrame = false;
        sendLimitDts = keepLimitPts = noTimestamp;
        readFailure = 0;
        lastPts = firstPacketDts = skippedMaxPts = noTimestamp;
        startedAtRecoveryPoint = false;
    }

    // The current frame's own interval holds target (known without the next frame).
    bool currentCovers(std::int64_t target) const {
        return current && constantRate && current->pkt_duration == frameDurationTimestamp && currentPts <= target &&
               target < currentPts + frameDurationTimestamp;
    }

    // Decodes forward until the current frame is the one shown at target. The
    // frame after it is decoded only when needed to tell: at a constant rate
    // the frame's own duration tells, and the wanted frame comes out of the
    // decoder without waiting for the next.
    void forwardTo(std::int64_t target, bool allowSkip) {
        skipBefore = allowSkip ? target : noTimestamp;
        while (!currentCovers(target)) {
            if (!ahead && !drained) loadAhead();
            if (!ahead || aheadPts > target) break;
            setCurrent(std::move(ahead));
            aheadPts = noTimestamp;
        }
        skipBefore = noTimestamp;
    }

    // Started at a recovery point, FFmpeg's H.264 decoder gives out the
    // pictures it still holds when its input ends (the file's end, or the end
    // a single-frame read puts after the wanted frame) only once it has shown
    // one past that point: is the frame at target one it kept? Seeking to the
    // key frame before brings it out, the decoder having shown pictures past
    // the recovery point by then.
    bool withheldAtTheEnd(std::int64_t target) const {
        return startedAtRecoveryPoint && drained && !ahead && current &&
               target >= currentPts + currentDurationTimestamp() && !pastEnd(timeOf(target));
    }

    // Is a key frame so far past the current frame that seeking beats decoding through?
    bool keyFrameWorthSeeking(std::int64_t target) const {
        if (const std::optional<std::int64_t> key = keyFrames.keyBefore(target))
            return *key > currentPts + seekAheadFrames * frameDurationTimestamp;
        const MediaTime gap = timeOf(target) - timeOf(currentPts);
        return gap > MediaTime(2, 1);
    }

    // Frames of a constant rate are told by their own durations, so a single
    // frame needs nothing decoded after it.
    bool limitsSeeks() const { return options.singleFrames && constantRate; }

    // Seeks back to a key frame at or before target and decodes forward
    // (with `single`, nothing past target). False when the file gives no frame at all.
    bool seekAndDecode(std::int64_t target, bool single) {
        std::int64_t seekTimestamp = keyFrames.seekTimestamp(target);
        bool toStart = target <= startTimestamp;
        bool allowSkip = true;
        bool wentBackAKeyFrame = false;
        for (int attempt = 0; attempt < seekAttempts; ++attempt) {
            seekTo(seekTimestamp, toStart);
            if (single) sendLimitDts = keepLimitPts = std::max(target, startTimestamp);
            skipBefore = allowSkip ? target : noTimestamp;
            setCurrent(decodeNext());
            skipBefore = noTimestamp;
            // Limited, a key frame shown after the target is given out by nobody.
            const bool landedAfter = !toStart && (current ? currentPts > target : cutShort);
            if (!current && !landedAfter) {
                if (toStart) return false;
                seekTimestamp -= std::max<std::int64_t>(frameDurationTimestamp, 1) << attempt;
                toStart = seekTimestamp <= startTimestamp;
                continue;
            }
            if (landedAfter) {
                // The key frame found starts after the wanted frame (B-frames
                // before it in display order, or frames the decoder dropped):
                // go back before it.
                const std::int64_t landed = firstPacketDts != noTimestamp ? firstPacketDts : current ? currentPts : seekTimestamp;
                std::int64_t earlier = std::min(seekTimestamp, landed) - 1;
                if (attempt >= 3) earlier -= std::max<std::int64_t>(frameDurationTimestamp, 1) << attempt;
                seekTimestamp = earlier;
                toStart = seekTimestamp <= startTimestamp;
                continue;
            }
            forwardTo(target, allowSkip);
            if (!wentBackAKeyFrame && withheldAtTheEnd(target)) {
                wentBackAKeyFrame = true;
                seekTimestamp = keyFrames.seekTimestamp(std::min(seekTimestamp, firstPacketDts) - 1);
                toStart = seekTimestamp <= startTimestamp;
                continue;
            }
            if (allowSkip && skippedMaxPts != noTimestamp && skippedMaxPts > currentPts) {
                allowSkip = false;  // a dropped frame was the one wanted (uneven frame times): decode them all
                continue;
            }
            return true;
        }
        return false;
    }

    // Makes `current` the frame shown at target. False when there is none.
    bool locate(std::int64_t target) {
        exhausted = false;
        if (cutShort) {  // the decoder holds nothing past the current frame
            if (current && readFailure == 0 && currentCovers(target)) return true;
            // The frame after it is reading on: seek once and read on from there.
            const bool readingOn = current && target >= currentPts + frameDurationTimestamp &&
                                   target < currentPts + 2 * frameDurationTimestamp;
            return seekAndDecode(target, limitsSeeks() && !readingOn);
        }
        if (current && currentPts <= target && readFailure == 0) {
            if (currentCovers(target)) return true;
            // Known to lie past the current frame, with a key frame far enough on:
            // seek without decoding the next frame first.
            const bool past = constantRate && current->pkt_duration == frameDurationTimestamp &&
                              target >= currentPts + frameDurationTimestamp;
            if (past && !ahead && keyFrameWorthSeeking(target)) return seekAndDecode(target, limitsSeeks());
            if (!ahead && !drained) loadAhead();
            if (!ahead || target < aheadPts) return true;
            if (!keyFrameWorthSeeking(target)) {
                forwardTo(target, true);
                if ((skippedMaxPts == noTimestamp || skippedMaxPts <= currentPts) && !withheldAtTheEnd(target)) return true;
            }
        }
        return seekAndDecode(target, limitsSeeks());
    }

    std::int64_t currentDurationTimestamp() const {
        if (ahead) return aheadPts - currentPts;
        if (current && current->pkt_duration > 0) return current->pkt_duration;
        return frameDurationTimestamp;
    }

    bool pastEnd(const MediaTime& t) const { return end.isNumeric() && end > MediaTime::zero() && t >= end; }

    // ---- conversion -----------------------------------------------------

    void prepareScaler(const AVFrame& frame) {
        const bool fullRange = isFullRange(frame);
        if (scaler && scalerWidth == frame.width && scalerHeight == frame.height && scalerFormat == frame.format &&
            scalerSpace == frame.colorspace && scalerFullRange == fullRange)
            return;
        scaler.reset(sws_alloc_context());
        if (!scaler) throw std::bad_alloc();
        SwsContext* s = scaler.get();
        const bool sameSize = frame.width == outputWidth && frame.height == outputHeight;
        const AVPixelFormat target = options.format == PixelFormat::rgba8 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
        av_opt_set_int(s, "srcw", frame.width, 0);
        av_opt_set_int(s, "srch", frame.height, 0);
        av_opt_set_int(s, "src_format", frame.format, 0);
        av_opt_set_int(s, "dstw", outputWidth, 0);
        av_opt_set_int(s, "dsth", outputHeight, 0);
        av_opt_set_int(s, "dst_format", target, 0);
        av_opt_set_int(s, "sws_flags", sameSize ? SWS_BILINEAR : SWS_BICUBIC, 0);
        const bool threaded = static_cast<std::int64_t>(outputWidth) * outputHeight >= threadedConversionPixels;
        av_opt_set_int(s, "threads", threaded ? poolThreads() : 1, 0);
        int result = sws_init_context(s, nullptr, nullptr);
        if (result < 0) fail("could not be converted", result);
        // BT.709 unless the stream says otherwise: the scaler's own default is BT.601.
        const int* coefficients = coefficientsFor(frame);
        sws_setColorspaceDetails(s, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        scalerWidth = frame.width;
        scalerHeight = frame.height;
        scalerFormat = frame.format;
        scalerSpace = frame.colorspace;
        scalerFullRange = fullRange;
    }

    PixelBuffer convert(const AVFrame& frame) {
        PixelBuffer buffer = pool->make();
        buffer.tags = tagsFor(frame);
        // Halving 4:2:0 (a 4K file into a 1080p export) is one cheap pass of our own.
        if (halveYUV420(frame, buffer)) {
            ++statistics.framesConverted;
            return buffer;
        }
        prepareScaler(frame);
        FramePtr target = frameOver(buffer);
        const int result = sws_scale_frame(scaler.get(), target.get(), &frame);
        if (result < 0) fail("could not be converted", result);
        ++statistics.framesConverted;
        return buffer;
    }

    VideoFrame deliver() {
        if (!currentBuffer) currentBuffer = convert(*current);
        VideoFrame frame;
        frame.buffer = *currentBuffer;
        frame.presentationTime = timeOf(currentPts);
        frame.duration = timeOf(currentDurationTimestamp());
        return frame;
    }
};

VideoReader::VideoReader(const std::string& path, const VideoReaderOptions& options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.options = options;
    s.input = openInput(path);
    for (unsigned i = 0; i < s.input->nb_streams; ++i) {
        std::optional<AssetTrack> track = describeStream(s.input.get(), i);
        if (!track || track->type != MediaType::video) continue;
        if (options.trackID != 0 && track->trackID != options.trackID) continue;
        s.streamIndex = static_cast<int>(i);
        s.track = *track;
        break;
    }
    if (s.streamIndex < 0)
        throw MediaError(MediaError::Code::noTrack, quotedName(path) + " has no picture in it.");
    for (unsigned i = 0; i < s.input->nb_streams; ++i)
        if (static_cast<int>(i) != s.streamIndex) s.input->streams[i]->discard = AVDISCARD_ALL;
    s.stream = s.input->streams[s.streamIndex];
    s.codec = openDecoder(s.input.get(), s.streamIndex, options.threads, path, options.exactThreads);
    if (s.track.naturalWidth <= 0 || s.track.naturalHeight <= 0)
        throw MediaError(MediaError::Code::decode, quotedName(path) + " has a picture of no size.");

    s.outputWidth = options.outputWidth > 0 ? options.outputWidth : s.track.naturalWidth;
    s.outputHeight = options.outputHeight > 0 ? options.outputHeight : s.track.naturalHeight;
    s.pool = std::make_unique<PixelBufferPool>(s.outputWidth, s.outputHeight, options.format, 4);

    s.startTimestamp = s.stream->start_time != AV_NOPTS_VALUE ? s.stream->start_time : 0;
    if (s.track.minFrameDuration.isNumeric()) {
        s.frameDurationTimestamp = std::max<std::int64_t>(
            1, streamTimestamp(s.track.minFrameDuration, s.stream->time_base, MediaTime::Rounding::halfAwayFromZero));
    }
    if (s.track.timeRange.duration > MediaTime::zero()) s.end = s.track.timeRange.end();
    const AVRational average = s.stream->avg_frame_rate, real = s.stream->r_frame_rate;
    s.constantRate = average.num > 0 && average.den > 0 && real.num > 0 && real.den > 0 && av_cmp_q(average, real) == 0;
    s.keyFrames.build(s.stream);
}

VideoReader::~VideoReader() = default;

const std::string& VideoReader::path() const { return state_->path; }
const AssetTrack& VideoReader::track() const { return state_->track; }
int VideoReader::outputWidth() const { return state_->outputWidth; }
int VideoReader::outputHeight() const { return state_->outputHeight; }
int VideoReader::decoderThreadCount() const { return state_->codec->thread_count; }
VideoReader::Statistics VideoReader::statistics() const { return state_->statistics; }

std::optional<VideoFrame> VideoReader::frameAt(const MediaTime& t) {
    State& s = *state_;
    s.deliverCurrent = false;
    if (!t.isNumeric() || s.pastEnd(t)) return std::nullopt;
    const std::int64_t target = s.timestampOf(t);
    if (!s.locate(target)) return std::nullopt;
    if (!s.ahead && target >= s.currentPts + s.currentDurationTimestamp()) return std::nullopt;
    return s.deliver();
}

std::optional<VideoFrame> VideoReader::frameNear(const MediaTime& t, const MediaTime& toleranceBefore,
                                                 const MediaTime& toleranceAfter) {
    State& s = *state_;
    s.deliverCurrent = false;
    if (!t.isNumeric() || s.pastEnd(t)) return std::nullopt;
    const std::int64_t target = s.timestampOf(t);
    const std::int64_t low = s.timestampOf(t - toleranceBefore);
    const std::int64_t high = s.timestampOf(t + toleranceAfter);
    // Already holding a frame inside the window: no decoding at all.
    if (s.current && s.currentPts >= low && s.currentPts <= high) return s.deliver();
    const int index = av_index_search_timestamp(s.stream, target, AVSEEK_FLAG_BACKWARD);
    if (index >= 0) {
        s.seekTo(target, target <= s.startTimestamp);
        s.limitAtKeyFrame = s.limitsSeeks();
        s.setCurrent(s.decodeNext());
        if (s.current) s.loadAhead();
        if (s.current && s.currentPts >= low && s.currentPts <= high) return s.deliver();
    }
    return frameAt(t);
}

void VideoReader::seek(const MediaTime& t) {
    State& s = *state_;
    s.deliverCurrent = false;
    if (!t.isNumeric()) return;
    if (s.pastEnd(t)) {
        s.resetPosition();
        s.exhausted = true;
        return;
    }
    const std::int64_t target = s.timestampOf(t);
    if (!s.locate(target)) {
        s.resetPosition();
        s.exhausted = true;
        return;
    }
    s.deliverCurrent = true;
}

std::optional<VideoFrame> VideoReader::nextFrame() {
    State& s = *state_;
    if (s.exhausted) return std::nullopt;
    if (s.deliverCurrent) {
        s.deliverCurrent = false;
        if (s.current) return s.deliver();
    }
    if (!s.current) {
        if (s.drained) return std::nullopt;
        s.setCurrent(s.decodeNext());
        if (!s.current) return std::nullopt;
        s.loadAhead();
        return s.deliver();
    }
    if (s.cutShort) {
        // The decoder holds nothing past this frame: read on from a seek to the next one.
        const std::int64_t next = s.currentPts + s.currentDurationTimestamp();
        if (s.pastEnd(s.timeOf(next)) || !s.seekAndDecode(next, false) || s.currentPts < next) {
            s.resetPosition();
            s.exhausted = true;
            return std::nullopt;
        }
        return s.deliver();
    }
    if (!s.ahead && !s.drained) s.loadAhead();  // a frame located by its own duration has no next one yet
    const std::int64_t next = s.currentPts + s.currentDurationTimestamp();
    if (!s.ahead && s.withheldAtTheEnd(next)) {
        if (s.seekAndDecode(next, false) && s.currentPts >= next) return s.deliver();
        s.resetPosition();
        s.exhausted = true;
        return std::nullopt;
    }
    if (!s.ahead) {
        s.resetPosition();
        s.exhausted = true;
        return std::nullopt;
    }
    s.advance();
    return s.deliver();
}

}  // namespace orv::media
