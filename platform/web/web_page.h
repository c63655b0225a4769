// The functions of web_page.js that the C++ half of the web backend calls.
#pragma once
#include <cstdint>

extern "C" {
void orvan_page_init(const char* title);
void orvan_page_fail(const char* text);
// The page's own words in the game's language: the overlay's and the status line's.
void orvan_page_words(const char* clickToStart, const char* noSoundOutput);
// Asynchronous: the program's stack is put aside meanwhile (Asyncify).
void orvan_page_sleep(std::uint32_t ms);
int orvan_page_audio_ready();
int orvan_page_width();
int orvan_page_height();
void orvan_page_show_window(int which, int width, int height, const char* caption);
void orvan_page_hide_box();
void orvan_page_draw(int which, const std::uint8_t* rgba, int x, int y, int width, int height);
std::uint32_t orvan_page_point(int which, double clientX, double clientY);
void orvan_page_log(const char* line);
void orvan_page_watch_sound(double originMs);

int orvan_audio_open(int rate);
void orvan_audio_close(int device);
void orvan_audio_write(int device, const std::uint8_t* data, int length);
std::uint32_t orvan_audio_position(int device);
int orvan_audio_take_finished(int device);
int orvan_audio_head_left_ms(int device);
void orvan_audio_pause(int device);
void orvan_audio_restart(int device);
void orvan_audio_reset(int device);

void orvan_music_prefetch(const char* urls);
int orvan_music_open(const char* url);
void orvan_music_play(int piece);
void orvan_music_stop(int piece);
void orvan_music_close(int piece);
}
