#pragma once
// US English speech recognition on this computer with pocketsphinx and its
// installed model (Debian package pocketsphinx-en-us).
//
// A recognition reads the sound file through the media layer, converts it to
// 16 kHz mono 16-bit, cuts it at quiet moments into pieces of about
// `pieceSeconds` and recognises the pieces on up to `threads` decoders at once
// (a pocketsphinx decoder is not thread-safe: one per thread, each loading its
// own copy of the model, about 90 MB and 0.3 s). Words come back in time order
// with their times in the file; silences and noise marks are left out and
// alternate-pronunciation marks ("read(2)") removed. Memory stays bounded
// however long the file: pieces are read as the decoders take them.
//
// Threads: each recognition runs on threads of its own; its handler runs on
// one of them, once: a final result, or an error (the file cannot be read,
// the model cannot be loaded, the recognition was cancelled). Recognitions
// still running when the process exits are stopped without answering.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/delivery/Transcriber.h"

namespace orv {

class SphinxRecognizer final : public SpeechRecognizer {
public:
    // The domain of the recogniser's own errors.
    static constexpr std::string_view errorDomain = "pocketsphinx";
    static constexpr int maxDefaultThreads = 8;
    enum ErrorCode { modelCode = 1, soundCode = 2, decoderCode = 3, cancelledCode = 4 };

    struct Options {
        // Holds "en-us" (the acoustic model), "en-us.lm.bin" and "cmudict-en-us.dict".
        std::filesystem::path modelFolder = "/usr/share/pocketsphinx/model/en-us";
        // Decoders at once; 0: as many as the CPUs this process may use, at most
        // `maxDefaultThreads` (each holds its own copy of the model).
        int threads = 0;
        double pieceSeconds = 8;  // target piece length; +infinity: the whole file as one piece
    };

    SphinxRecognizer();
    explicit SphinxRecognizer(Options options);

    // Whether the locale identifier names US English ("en-US", "en_US").
    static bool recognizes(std::string_view locale);

    // The model files are present.
    bool isAvailable() const override;
    // Names the missing model file.
    std::string unavailableMessage() const override;
    bool supportsOnDeviceRecognition() const override { return true; }
    // Punctuation is not offered by this model: words come back as spoken, in lower case.
    std::shared_ptr<RecognitionTask> start(const RecognitionRequest& request, RecognitionHandler handler) override;

    const Options& options() const { return options_; }

private:
    Options options_;
};

}  // namespace orv
