#pragma once

#include "libvorrel/render/texanim/TexAnimBasic.h"

// A still image as a texture animation: one texture of the TextureManager made from the description
// (its embedded image, or the file it names), and a simple clock that stops at the end of its length.
class TexAnimImage : public TexAnimBasic
{
public:
    explicit TexAnimImage(TexAnimManager* manager);
    ~TexAnimImage() override;   // releases its texture without deleting it at once

    bool Equals(const TextureDesc& desc) const override;
    int Init(const TextureDesc& desc) override;   // -1 when no texture results
    int Save(bool binary) override;               // 0, nothing written
    void Play() override;
    void Start() override;
    void Stop() override;
    bool IsPlaying() const override;
    void Unload() override;
    void Resume() override;
    float GetLength() const override;
    float GetTime() const override;
    void SetLength(float length) override;
    void SetLoop(bool loop) override;
    void Pause() override;
    void SetTime(float time) override;
    void Advance(float step) override;
    void ReportMemory(MemoryUsageReport& report) const override;

private:
    // The texture for the description; the embedded image is consumed, so that after an Unload only
    // textures from files come back.
    void MakeTexture();

    bool m_playing = false;
    float m_length = 100.0f;
    float m_time = 0.0f;
};
