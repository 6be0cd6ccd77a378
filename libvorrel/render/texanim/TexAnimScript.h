#pragma once

#include "libvorrel/render/texanim/TexAnimBasic.h"

#include <string>
#include <vector>

class Loader;
class MDSOutStream;

// A sequence of frames read from an ".anim" script, each frame a shared texture animation of its own
// with one reference held here. The script shows one frame after the other: each frame runs on the
// manager's clocks and stops at the end of its length, and the script moves on at its next Advance.
// A script bound to no clock moves only through SetTime. Never shared.
class TexAnimScript : public TexAnimBasic
{
public:
    explicit TexAnimScript(TexAnimManager* manager);
    ~TexAnimScript() override;   // gives every frame back to the manager

    const TextureDesc& GetStageDesc() const override;   // the current frame's description
    bool Equals(const TextureDesc& desc) const override;   // always false
    // Reads the script the description names: 0, or -1 when it cannot be opened or read.
    int Init(const TextureDesc& desc) override;
    // Writes the script under its file name to a new keyword stream (binary or text) of the global
    // archive; -1 when the stream cannot be made.
    int Save(bool binary) override;
    void Play() override;
    void Start() override;
    void Stop() override;
    bool IsPlaying() const override;
    void Unload() override;
    void Resume() override;
    float GetLength() const override;
    float GetTime() const override;
    void SetLength(float length) override;   // scripts bound to no clock only
    void SetLoop(bool loop) override;
    void Pause() override;
    void SetTime(float position) override;   // 0 to 1 over the frames; scripts bound to no clock only
    void Advance(float step) override;
    void ReportMemory(MemoryUsageReport& report) const override;

    // The script's keywords from TEX_ANIMATION to END_OF_TEX_ANIMATION: 0, or -1 for a script that
    // does not open with TEX_ANIMATION, holds an unknown keyword, ends early or names a frame that
    // cannot be made. Frames read before a failure stay (the destructor gives them back).
    int Read(Loader* loader);
    void Write(MDSOutStream* out) const;
    // Moves to the next frame once the current one has stopped.
    void StepFrame();

    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    TexAnimBasic* GetFrame(int index) const;   // null outside the frames
    int GetCurrentFrame() const { return m_currentFrame; }
    bool IsLooping() const { return m_loop; }
    const std::string& GetFileName() const { return m_fileName; }

private:
    void ShowFrame(int index);   // the frame starts and its texture is the script's

    bool m_playing = false;
    float m_length = 40.0f;
    float m_time = 0.0f;
    int32_t m_currentFrame = 0;
    bool m_loop = false;
    std::vector<TexAnimBasic*> m_frames;   // one reference each, held in the manager
    std::string m_fileName;
};
