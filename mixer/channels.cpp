// Channels, play requests and the play-node pool.
#include <algorithm>

#include "mixer/wavemix_internal.h"
#include "platform/window.h"

namespace wavemix {
namespace {

// One pool for the whole program: at most kPlayNodeCount waves queued or pending
// at a time, and no allocation on the play path.
PlayNode playNodes[kPlayNodeCount];
PlayNode* freeNodes = nullptr;

bool ValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

void OpenIfClosed(MixSession& s, int channel) {
  if (!IsClosed(s, channel)) return;
  s.channels[channel] = nullptr;
  ++s.openChannelCount;
}

// Returns a queue's nodes to the pool in queue order, without notifications.
int ReturnQueue(PlayNode* head) {
  int returned = 0;
  while (head) {
    PlayNode* next = head->next;
    ReturnPlayNode(head);
    head = next;
    ++returned;
  }
  return returned;
}

PlayNode* TakePendingHead(MixSession& s) {
  PlayNode* tail = s.pendingTail;
  if (!tail) return nullptr;
  PlayNode* head = tail->next;
  if (head == tail)
    s.pendingTail = nullptr;
  else
    tail->next = head->next;
  head->next = nullptr;
  return head;
}

void AppendPending(MixSession& s, PlayNode* node) {
  if (!s.pendingTail) {
    node->next = node;
  } else {
    node->next = s.pendingTail->next;
    s.pendingTail->next = node;
  }
  s.pendingTail = node;
}

// Unlinks every node of `wave` from a singly linked list; returns the new head.
PlayNode* DropWaveNodes(PlayNode* head, const MixWave* wave) {
  PlayNode** link = &head;
  while (*link) {
    PlayNode* node = *link;
    if (node->wave == wave) {
      *link = node->next;
      ReturnPlayNode(node);
    } else {
      link = &node->next;
    }
  }
  return head;
}

// The channel whose last request is oldest; an open idle candidate ends the search.
int LeastRecentlyUsedChannel(const MixSession& s) {
  int candidate = 0;
  for (int channel = 0; channel < kChannelCount; ++channel) {
    if (IsClosed(s, channel)) continue;
    if (s.channels[candidate] == nullptr) break;  // open and idle: nothing is fresher than that
    if (channel != candidate && s.channelStamp[channel] < s.channelStamp[candidate]) candidate = channel;
  }
  return candidate;
}

// Places one request on its channel's timeline. Returns whether output already
// mixed must be mixed again for it.
bool Place(MixSession& s, PlayNode* node, std::int32_t now) {
  const int channel = node->params.channel;
  const std::uint32_t flags = node->params.flags;
  const bool high = flags & mixHighPriority;
  bool remix = false;

  if (flags & mixClearQueue) {
    ReturnQueue(s.channels[channel]);
    s.channels[channel] = node;
    node->start = high ? now : s.mixPosition;
    remix = !DeviceQueueEmpty();
  } else if (PlayNode* last = s.channels[channel]) {
    while (last->next) last = last->next;
    last->next = node;
    node->start = high ? last->end : std::max(last->end, s.mixPosition);
    remix = node->start < s.mixPosition;
  } else {
    s.channels[channel] = node;
    node->start = high ? now : s.mixPosition;
    remix = node->start < s.mixPosition;
  }

  if (node->params.loops == kLoopForever || node->start == kNoEnd) {
    node->end = kNoEnd;
  } else {
    node->end = TimelineEnd(node->start, static_cast<std::int64_t>(node->length) * (node->params.loops + 1));
  }
  return remix;
}

}  // namespace

void InitPlayNodes() {
  for (int i = 0; i < kPlayNodeCount; ++i) playNodes[i].next = i + 1 < kPlayNodeCount ? &playNodes[i + 1] : nullptr;
  freeNodes = &playNodes[0];
}

PlayNode* TakePlayNode() {
  PlayNode* node = freeNodes;
  if (!node) return nullptr;
  freeNodes = node->next;
  node->next = nullptr;
  return node;
}

void ReturnPlayNode(PlayNode* node) {
  node->next = freeNodes;
  freeNodes = node;
}

int FreePlayNodeCount() {
  int n = 0;
  for (PlayNode* p = freeNodes; p; p = p->next) ++n;
  return n;
}

void WaveMixOpenChannel(HMixSession session, int channel, int flags) try {
  MixSession& s = *CheckSession(session);
  currentSession = &s;
  if (flags > mixOpenCount) Fail("Invalid Flags");
  if (flags == mixOpenOne && !ValidChannel(channel)) Fail(kInvalidChannelText);
  if (flags == mixOpenCount && (channel > kChannelCount || channel < 1)) Fail("Invalid number of channels");

  if (flags == mixOpenOne) {
    if (!IsClosed(s, channel)) Fail("The channel has already been opened");
    OpenIfClosed(s, channel);
  } else if (flags == mixOpenAll) {
    for (int c = kChannelCount - 1; c >= 0; --c) OpenIfClosed(s, c);
  } else if (flags == mixOpenCount) {
    for (int c = channel - 1; c >= 0; --c) OpenIfClosed(s, c);
  } else {
    Fail("Invalid flag");
  }
} catch (...) {
  RethrowAsMixerError();
}

void WaveMixFlushChannel(HMixSession session, int channel, int flags) try {
  MixSession& s = *CheckSession(session);
  currentSession = &s;
  int first = 0, last = kChannelCount - 1;
  if (!(flags & mixFlushAll)) {
    if (!ValidChannel(channel)) Fail(kInvalidChannelText);
    if (IsClosed(s, channel)) Fail(kChannelNotOpenText);
    first = last = channel;
  }
  int returned = 0;
  for (int c = first; c <= last; ++c) {
    if (IsClosed(s, c)) continue;
    returned += ReturnQueue(s.channels[c]);
    s.channels[c] = nullptr;
  }
  // Without a remix the flushed sound plays on to the end of what is already mixed.
  if (returned > 0 && !(flags & mixNoRemix) && s.active) s.remixProc(GetCurrentPosition(s, s.goodWavePos), nullptr);
} catch (...) {
  RethrowAsMixerError();
}

void WaveMixCloseChannel(HMixSession session, int channel, int flags) try {
  MixSession& s = *CheckSession(session);
  currentSession = &s;
  WaveMixFlushChannel(session, channel, flags | mixNoRemix);
  int first = channel, last = channel;
  if (flags & mixFlushAll) first = 0, last = kChannelCount - 1;
  for (int c = first; c <= last; ++c) {
    if (IsClosed(s, c)) continue;
    s.channels[c] = ChannelClosed();
    --s.openChannelCount;
  }
} catch (...) {
  RethrowAsMixerError();
}

void WaveMixPlay(MixPlayParams* params) try {
  if (!params) Fail("nil parameters pointer passed to WaveMixPlay");
  MixSession& s = *CheckSession(params->session);
  currentSession = &s;
  if (!params->wave) Fail("nil wave pointer passed to WaveMixPlay!");
  // A wave that was freed (or never loaded) is refused before its record is read.
  if (!IsLiveWave(params->wave)) Fail(kInvalidPointerText);
  if (!s.active) Fail("Wave device not allocated, call WaveMixActivate(hMixSession,TRUE)");
  if (s.openChannelCount == 0) Fail("You must open a channel before you can play a wave");

  int channel = params->channel;
  if (params->flags & mixLruChannel) {
    channel = LeastRecentlyUsedChannel(s);
    params->channel = channel;
  }
  // The stamp counts even for a request that is refused just below.
  s.playCounter = WrapAdd(s.playCounter, 1);
  if (ValidChannel(channel)) s.channelStamp[channel] = s.playCounter;
  // A channel number outside 0..7 has no slot to be open in.
  if (!ValidChannel(channel) || IsClosed(s, channel)) Fail(kChannelNotOpenText);

  PlayNode* node = TakePlayNode();
  if (!node) Fail("Not enough memory");
  node->params = *params;
  node->params.channel = channel;
  node->wave = params->wave;
  node->length = static_cast<std::int32_t>(params->wave->header.length);
  node->data = params->wave->header.data;
  AppendPending(s, node);
  if (node->params.flags & mixWait) return;

  RestartIfIdle(s);
  const std::int32_t now = GetCurrentPosition(s, s.goodWavePos);
  bool remix = false;
  PlayNode* lastPlaced = nullptr;
  while (PlayNode* pending = TakePendingHead(s)) {
    // A held request whose channel was closed meanwhile has nowhere to sound.
    if (IsClosed(s, pending->params.channel)) {
      ReturnPlayNode(pending);
      continue;
    }
    remix = Place(s, pending, now) || remix;
    lastPlaced = pending;
  }
  if (remix && lastPlaced) {
    s.remixProc(lastPlaced->start, lastPlaced);
    return;
  }
  WriteNewOutput(s);
} catch (...) {
  RethrowAsMixerError();
}

void WaveMixFreeWave(HMixSession session, MixWave* wave) try {
  MixSession& s = *CheckSession(session);
  if (!IsLiveWave(wave)) Fail(kInvalidPointerText);
  for (int c = 0; c < kChannelCount; ++c)
    if (!IsClosed(s, c)) s.channels[c] = DropWaveNodes(s.channels[c], wave);
  // Held mixWait requests of this wave would otherwise be placed later and play
  // freed memory; they go too.
  if (s.pendingTail) {
    PlayNode* head = s.pendingTail->next;
    s.pendingTail->next = nullptr;  // open the ring into a list
    head = DropWaveNodes(head, wave);
    s.pendingTail = nullptr;
    for (PlayNode* p = head; p;) {
      PlayNode* next = p->next;
      AppendPending(s, p);
      p = next;
    }
  }
  DestroyWave(wave);
} catch (...) {
  RethrowAsMixerError();
}

bool WaveMixWaveInUse(HMixSession session, const MixWave* wave) try {
  const MixSession& s = *CheckSession(session);
  for (int c = 0; c < kChannelCount; ++c) {
    if (IsClosed(s, c)) continue;
    for (const PlayNode* n = s.channels[c]; n; n = n->next)
      if (n->wave == wave) return true;
  }
  if (const PlayNode* tail = s.pendingTail) {
    const PlayNode* n = tail;
    do {
      n = n->next;
      if (n->wave == wave) return true;
    } while (n != tail);
  }
  return false;
} catch (...) {
  RethrowAsMixerError();
}

bool WaveMixSounding(HMixSession session) try {
  const MixSession& s = *CheckSession(session);
  if (deviceOwner == &s && !DeviceQueueEmpty()) return true;
  for (int c = 0; c < kChannelCount; ++c) {
    if (IsClosed(s, c)) continue;
    for (const PlayNode* n = s.channels[c]; n; n = n->next)
      if (n->end > s.mixPosition) return true;
  }
  return false;
} catch (...) {
  RethrowAsMixerError();
}

void ReleaseNodesEndedBy(MixSession& s, std::int32_t position) {
  for (int c = 0; c < kChannelCount; ++c) {
    if (IsClosed(s, c)) continue;
    while (PlayNode* head = s.channels[c]) {
      if (head->end > position) break;
      s.channels[c] = head->next;
      if (head->params.notifyWindow)
        platform::PostMessage(head->params.notifyWindow, platform::kMsgWaveOutDone, static_cast<std::uintptr_t>(c),
                              reinterpret_cast<std::intptr_t>(head->wave));
      ReturnPlayNode(head);
    }
  }
}

}  // namespace wavemix
