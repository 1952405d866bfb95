// CInstPhidgetsSpatial (TypeIds::PhidgetsSpatial): the Phidgets spatial board (boards 51 and
// 127): acceleration, angular rate and magnetic field as they come (outputs 4-12), the axis counts
// read on attach (outputs 1-3), and two tilt angles and a compass heading in degrees (outputs
// 13-15), each the mean over the last 20 samples. Input 2 sets the data rate (rounded to a
// multiple of 8, at least 8), input 3 zeroes the gyroscope; both act whether or not a board is
// attached.
//
// Of a batch of samples the library hands over, the first is taken. A sample whose magnetic field
// is 1000 or more (or not a number) on any axis keeps the last good field. The heading follows
// its direction continuously: when a new heading lies more than 2 radians from the window's mean,
// the window's headings move a turn toward it, so the mean may leave 0-360 degrees.
#pragma once

#include <deque>

#include "components/devices/vendors/InstPhidgets.h"

namespace wb::phidgets {

// The orientation of the samples seen so far (radians in, degrees out).
class OrientationWindow {
 public:
  static constexpr size_t kSize = 20;
  // Adds the sample's heading and tilts; then the means below hold. A sample whose acceleration
  // has no direction (zero or not a number) is skipped.
  void Add(const double acceleration[3], const double magneticField[3]);
  float tilt1() const { return m_tilt1; }
  float tilt2() const { return m_tilt2; }
  float heading() const { return m_heading; }

 private:
  struct Entry {
    double heading, tilt1, tilt2;
  };
  std::deque<Entry> m_window;
  double m_meanHeading = 0;
  float m_tilt1 = 0, m_tilt2 = 0, m_heading = 0;
};

}  // namespace wb::phidgets

class CInstPhidgetsSpatial : public CInstPhidgets {
 public:
  CInstPhidgetsSpatial(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstPhidgets(typeId, parent, position) {}
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 protected:
  CreateEntry Creator() const override { return &wb::phidgets::Api::CPhidgetSpatial_create; }
  void SetHandlers(const wb::phidgets::Api& api) override;
  bool IsDeviceId(int id) override { return id == 51 || id == 127; }
  virtual void OnSpatialData(const wb::phidgets::SpatialData& sample);

 private:
  int m_axes[3] = {0, 0, 0};
  wb::phidgets::SpatialData m_sample{};
  wb::phidgets::OrientationWindow m_orientation;
};
