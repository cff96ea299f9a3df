/*
 * Turns WAV data, or samples made in code, into clips of interleaved floats at kOutputRate. A file
 * is read whole and then takes the same path as bytes already in memory: SDL parses the WAV, its
 * samples are converted within one work buffer, and the result is copied into the clip. Each
 * failure on that path returns null with a message that starts with the sound's name.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromWavBytes(bytes, file, error);
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(std::span<const std::uint8_t> bytes, const std::string& what,
                                                   std::string& error) {
    if (bytes.empty()) {
        error = what + ": empty file, expected a WAV sound";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = what + ": " + SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close `rw` even on failure, so no path here does; `buffer` is SDL's and
    // needs SDL_FreeWAV.
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length)) {
        error = what + ": not a readable WAV sound (" + SDL_GetError() + ")";
        return nullptr;
    }

    const int outChannels = wav.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, outChannels, kOutputRate) < 0) {
        error = what + ": cannot convert its " + std::to_string(wav.channels) + "-channel " +
                std::to_string(wav.freq) + " Hz samples (" + SDL_GetError() + ")";
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest stage: 1000 bytes of 8-bit
    // mono at 48000 Hz become 4000 bytes of floats.
    std::vector<std::uint8_t> work(static_cast<std::size_t>(length) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    if (length > 0) std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    std::size_t outBytes = length;
    // Samples already in the output format, rate and channel count skip this, and `outBytes` stays
    // `length`.
    if (cvt.needed) {
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) {
            error = what + ": sample conversion failed (" + SDL_GetError() + ")";
            return nullptr;
        }
        outBytes = static_cast<std::size_t>(cvt.len_cvt);
    }

    auto clip = std::make_shared<AudioClip>();
    clip->channels_ = outChannels;
    std::size_t count = outBytes / sizeof(float);
    // Drops an incomplete last frame: 7 floats in stereo become 6, or 3 frames.
    count -= count % outChannels;
    clip->samples_.resize(count);
    if (count > 0) std::memcpy(clip->samples_.data(), work.data(), count * sizeof(float));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, std::vector<float> samples, int channels) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->channels_ = channels >= 2 ? 2 : 1;
    samples.resize(samples.size() - samples.size() % clip->channels_);
    clip->samples_ = std::move(samples);
    return clip;
}

}  // namespace engine
