#pragma once
// The one error type of the media layer. Every failure of opening, decoding,
// encoding or writing media is raised as a MediaError whose message names the
// file and says what went wrong; code() lets callers choose their own wording.
#include <stdexcept>
#include <string>

namespace orv::media {

class MediaError : public std::runtime_error {
public:
    enum class Code { cannotOpen, noTrack, decode, encode, write, unsupported, cancelled };

    MediaError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace orv::media
