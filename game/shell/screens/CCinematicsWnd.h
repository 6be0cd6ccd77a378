#pragma once

// The full-screen video window: the logo, the intro, the outro, the credits and the four in-game
// videos. A video is a model whose material plays a video texture; the window shows it, notices the
// end of playback, lets the player skip with Esc or Space, and for the intro and the outro shows
// timed caption pairs when the option "video_caption" is on. At the end (or on a skip) it posts the
// application command of the video kind; kind 0 stays shown, the others hide first. Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "olk/CLocString.h"

#include <vector>

class CCinematicsWnd : public CCinematicsScreen
{
public:
    enum VideoKind
    {
        VIDEO_LOGO = 0, VIDEO_INTRO = 1, VIDEO_OUTRO = 2, VIDEO_CREDITS = 3, VIDEO_ASSAULT = 4,
        VIDEO_DESTRUCTION = 5, VIDEO_MESSAGE = 6, VIDEO_MESSAGE_2 = 7, VIDEO_KIND_COUNT = 8
    };
    static constexpr int CAPTION_Y = 680;
    static constexpr int CAPTION_CENTRE_X = 512;
    static constexpr int CAPTION_WIDTH = 80;   // characters per caption line

    explicit CCinematicsWnd(GUIScreen* desktop);
    ~CCinematicsWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // Reads the definition, then sets the window's own text look: hypertext, black, font 1.
    int ReadDefinition(Loader& loader) override;

    // The game application's way in: plays the kind.
    void SetVideo(int kind) override { Play(kind); }
    void Play(int kind);
    // Posts the kind's command (hiding first for kinds 1 to 7); nothing for a kind outside 0..7. The
    // video goes on playing: the next Play stops it.
    void End();
    // Once a frame while shown: End when no texture animation of the window plays, else the captions.
    void OnUpdate() override;

    // The model file of a kind: "Share/Models/Interface/Cinematics/<name>.txt".
    static void GetModelFile(int kind, olk::CAString& fileName);
    // The command posted at the end of a kind; -1 outside 0..7.
    static int FollowUpCommand(int kind);

    const std::vector<olk::CLocString>& GetCaptionLines() const { return m_captionLines; }
    int GetCaptionStart() const { return m_captionStart; }
    int GetCaptionIndex() const { return m_captionIndex; }
    int GetCaptionInterval() const { return m_captionInterval; }
    int GetVideoMaterial() const { return m_videoMaterial; }

    // The first frame that finds the video playing: with "video_caption" on and an intro or outro,
    // the caption start, the video material and the time each line stays.
    void SetUpCaptions();
    // At a playback position in ms: the next pair of lines once its time has come, centred at the
    // bottom in green. Nothing before the caption start or after the last pair.
    void ShowCaptionsAt(float positionMs);

private:
    void BuildCaptionLines();
    bool IsAnyVideoPlaying() const;
    void StopVideos();
    // The playback position of the video material's first texture in milliseconds; -1 without one.
    float GetVideoPosition() const;

    std::vector<olk::CLocString> m_captionLines;
    int m_captionStart = 0;       // ms of playback at which the captions begin; 0 = not set up
    int m_captionIndex = -1;      // the last line shown
    int m_captionInterval = 0;    // ms per line
    int m_videoMaterial = 0;
};
