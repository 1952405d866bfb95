// The engine's link with the window that shows its schematic: the listeners of the window's zoom
// and full screen, and the exported program's frame.
#include "engine/WindowLink.h"

#include <algorithm>

namespace {

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A copy is told, so that a listener may leave while it hears; one that left is not told.
template <typename T, typename Call>
void Tell(const std::vector<T*>& list, Call call) {
  const std::vector<T*> listeners = list;
  for (T* l : listeners)
    if (std::find(list.begin(), list.end(), l) != list.end()) call(*l);
}

}  // namespace

void CWindowLink::AddZoomListener(IZoomListener* listener) { AddOnce(m_zoomListeners, listener); }

void CWindowLink::RemoveZoomListener(IZoomListener* listener) { std::erase(m_zoomListeners, listener); }

void CWindowLink::NotifyZoomChanged() {
  Tell(m_zoomListeners, [](IZoomListener& l) { l.OnZoomChanged(); });
}

void CWindowLink::AddFullScreenListener(IFullScreenListener* listener) { AddOnce(m_fullScreenListeners, listener); }

void CWindowLink::RemoveFullScreenListener(IFullScreenListener* listener) {
  std::erase(m_fullScreenListeners, listener);
}

void CWindowLink::NotifyFullScreenChanged() {
  Tell(m_fullScreenListeners, [](IFullScreenListener& l) { l.OnFullScreenChanged(); });
}
