/*
 * Reads an opened FFmpeg input into fixed track descriptions and turns display-matrix orientation
 * into quarter turns. MediaAsset::open sends every stream through describeStream, which either
 * skips the stream or maps its fields, color tags and side data into an AssetTrack. The asset's
 * duration is then the latest end among those tracks. The AffineTransform helpers convert between
 * quarter-turn angles and the same a, b, c, d, tx, ty form that transformOf reads from the stream.
 */
#include "platform/media/Asset.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>

#include "platform/media/FFmpegSupport.h"

namespace orv::media {

using namespace detail;

AffineTransform AffineTransform::rotationClockwise(int degrees, int width, int height) {
    // Negative and oversized angles are normalised first: -90 becomes ((-90 % 360) + 360) % 360 =
    // 270. An angle that is not a multiple of 90 falls to the default and gives the identity.
    switch (((degrees % 360) + 360) % 360) {
        // For 90, a point (x, y) goes to (height - y, x). The top-left corner therefore lands at
        // (height, 0), and the turned picture spans height across and width down.
        case 90: return {0, 1, -1, 0, static_cast<double>(height), 0};
        case 180: return {-1, 0, 0, -1, static_cast<double>(width), static_cast<double>(height)};
        case 270: return {0, -1, 1, 0, 0, static_cast<double>(width)};
        default: return {};
    }
}

int AffineTransform::rotationDegreesClockwise() const {
    // In top-left-origin pixels, the x axis (1, 0) goes to (a, b); its angle
    // measured clockwise on screen (y down) is atan2(b, a).
    double degrees = std::atan2(b, a) * 180.0 / M_PI;
    // Rounding to the nearest quarter absorbs small numeric error in the matrix. The double modulo
    // maps C++'s negative remainders into 0 ... 3: -90 degrees gives quarter -1, which becomes 3,
    // or 270.
    int quarter = static_cast<int>(std::lround(degrees / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

namespace {

ColorPrimaries primariesOf(AVColorPrimaries value) {
    switch (value) {
        case AVCOL_PRI_BT709: return ColorPrimaries::bt709;
        case AVCOL_PRI_BT470BG:
        case AVCOL_PRI_SMPTE170M:
        case AVCOL_PRI_SMPTE240M: return ColorPrimaries::bt601;
        case AVCOL_PRI_BT2020: return ColorPrimaries::bt2020;
        default: return ColorPrimaries::unspecified;
    }
}

TransferFunction transferOf(AVColorTransferCharacteristic value) {
    switch (value) {
        case AVCOL_TRC_BT709:
        case AVCOL_TRC_SMPTE170M:
        case AVCOL_TRC_BT2020_10:
        case AVCOL_TRC_BT2020_12: return TransferFunction::bt709;
        case AVCOL_TRC_IEC61966_2_1: return TransferFunction::srgb;
        case AVCOL_TRC_LINEAR: return TransferFunction::linear;
        default: return TransferFunction::unspecified;
    }
}

YCbCrMatrix matrixOf(AVColorSpace value) {
    switch (value) {
        case AVCOL_SPC_BT709: return YCbCrMatrix::bt709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M: return YCbCrMatrix::bt601;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return YCbCrMatrix::bt2020;
        default: return YCbCrMatrix::unspecified;
    }
}

// The tag is unpacked least significant byte first, so the first character comes from the tag's
// lowest byte. Any byte outside printable ASCII becomes '?', and a zero tag gives an empty string
// rather than four '?'.
std::string tagText(std::uint32_t tag) {
    if (tag == 0) return {};
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        text.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return text;
}

// The stream's 3x3 display matrix is stored row by row as 32-bit integers. Entries 0, 1, 3, 4, 6
// and 7 hold a, b, c, d, tx and ty in 16.16 fixed point, so 65536 means 1.0. A missing or
// too-short side-data block gives the identity.
AffineTransform transformOf(const AVStream* stream) {
    std::size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(std::int32_t)) return {};
    constexpr double unit = 65536.0;  // 16.16 fixed point
    AffineTransform t{matrix[0] / unit, matrix[1] / unit, matrix[3] / unit,
                      matrix[4] / unit, matrix[6] / unit, matrix[7] / unit};
    return t;
}

}  // namespace

std::optional<AssetTrack> detail::describeStream(const AVFormatContext* input, unsigned index) {
    const AVStream* stream = input->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    // Cover art stored as an attached picture is not treated as a track, and streams other than
    // video and sound are skipped as well.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return std::nullopt;
    AssetTrack track;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) track.type = MediaType::video;
    else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) track.type = MediaType::audio;
    else return std::nullopt;
    track.streamIndex = static_cast<int>(index);
    // When the container gives no positive id, the 1-based stream position is used instead.
    track.trackID = stream->id > 0 ? stream->id : static_cast<int>(index) + 1;
    track.codec = avcodec_get_name(parameters->codec_id);
    track.codecTag = tagText(parameters->codec_tag);
    track.bitRate = parameters->bit_rate;

    MediaTime start = timeFromStream(stream->start_time, stream->time_base);
    if (!start.isNumeric() || start < MediaTime::zero()) start = MediaTime::zero();
    // A missing or negative start has already become zero. When the stream states no duration, the
    // container's duration (in AV_TIME_BASE units) less that start is used, and a duration that is
    // still unknown or negative becomes zero.
    MediaTime duration = timeFromStream(stream->duration, stream->time_base);
    if (!duration.isNumeric() && input->duration != AV_NOPTS_VALUE)
        duration = MediaTime(input->duration, AV_TIME_BASE) - start;
    if (!duration.isNumeric() || duration < MediaTime::zero()) duration = MediaTime::zero();
    track.timeRange = {start, duration};

    if (track.type == MediaType::video) {
        track.naturalWidth = parameters->width;
        track.naturalHeight = parameters->height;
        AVRational rate = stream->avg_frame_rate;
        // avg_frame_rate is preferred, and r_frame_rate is used when it is unset. A 30000/1001
        // rate gives a nominal 29.97 and a minimum frame duration of exactly 1001/30000 s, built
        // from the fraction rather than the float.
        if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            track.nominalFrameRate = static_cast<float>(av_q2d(rate));
            track.minFrameDuration = MediaTime(rate.den, rate.num);
        }
        track.preferredTransform = transformOf(stream);
        track.colorTags = {primariesOf(parameters->color_primaries), transferOf(parameters->color_trc),
                           matrixOf(parameters->color_space)};
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format));
        // Full range holds when the range tag says JPEG or when the pixel format's name starts
        // with yuvj; rfind at position 0 is a prefix test.
        track.fullRange = parameters->color_range == AVCOL_RANGE_JPEG ||
                          (descriptor && std::string(descriptor->name).rfind("yuvj", 0) == 0);
        track.frameCount = stream->nb_frames;
    } else {
        track.sampleRate = parameters->sample_rate;
        track.channels = parameters->ch_layout.nb_channels;
    }
    return track;
}

std::shared_ptr<const MediaAsset> MediaAsset::open(const std::string& path) {
    InputPtr input = openInput(path);
    auto asset = std::make_shared<MediaAsset>();
    asset->path_ = path;
    // An input with no identified format gets an empty name.
    asset->containerFormat_ = input->iformat ? input->iformat->name : "";
    // This starts invalid, so when no track gives a numeric end the container's duration is used.
    // With neither, the duration keeps its default of zero.
    MediaTime latestEnd = MediaTime::invalid();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        std::optional<AssetTrack> track = describeStream(input.get(), i);
        if (!track) continue;
        latestEnd = maximum(latestEnd, track->timeRange.end());
        asset->tracks_.push_back(*track);
    }
    if (latestEnd.isNumeric()) asset->duration_ = latestEnd;
    else if (input->duration != AV_NOPTS_VALUE) asset->duration_ = MediaTime(input->duration, AV_TIME_BASE);
    return asset;
}

// Returns copies, in stream order.
std::vector<AssetTrack> MediaAsset::tracks(MediaType type) const {
    std::vector<AssetTrack> result;
    for (const AssetTrack& track : tracks_)
        if (track.type == type) result.push_back(track);
    return result;
}

// The pointer points into tracks_ and stays valid only while the asset lives.
const AssetTrack* MediaAsset::firstTrack(MediaType type) const {
    for (const AssetTrack& track : tracks_)
        if (track.type == type) return &track;
    return nullptr;
}

// When several tracks share an id, the first in stream order is returned; null when none matches.
const AssetTrack* MediaAsset::trackWithID(int trackID) const {
    for (const AssetTrack& track : tracks_)
        if (track.trackID == trackID) return &track;
    return nullptr;
}

}  // namespace orv::media
