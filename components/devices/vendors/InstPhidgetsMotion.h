// The motion and output boards of the Phidgets family, on CInstPhidgets (input 0 open, input 1
// address, output 0 attached). Values reported by the boards arrive as sync events whose type is
// the output that reports them; each is kept before its output fires. A unit (motor, servo, LED)
// is chosen by an index input, which reads that unit's values again; the handlers follow only the
// chosen unit unless noted.
//
// CInstPhidgetsMotorControl (TypeIds::PhidgetsMotorControl), boards 62, 88, 89: inputs 2 motor,
//   3 velocity, 4 acceleration, 5 braking (0-100), 6 encoder position, 7 back-EMF sensing; outputs
//   1 motor count, 2 velocity, 3-4 acceleration limits, 5-8 digital inputs, 9-10 sensors, 11
//   encoder position, 12 back EMF (of any motor).
// CInstPhidgetsAdvServo (TypeIds::PhidgetsAdvServo), boards 58, 130: inputs 2 servo, 3 servo type
//   (1 when unlinked; reads the limits into outputs 5-10), 4 engaged, 5 speed ramping, 6 position,
//   7 velocity limit, 8 acceleration, 9-10 position limits; they act attached or not. Outputs 1
//   motor count, 2 stopped, 3 position, 4 velocity, 5-10 the limits.
// CInstPhidgetsStepper (TypeIds::PhidgetsStepper), boards 122, 123: inputs 2 motor (reads every
//   value into outputs 2-12), 3 engaged, 4 target position, 5 velocity limit, 6 acceleration, 7
//   current limit, 8 zero the current position; outputs 1 motor count, 2 stopped, 3 position, 4
//   velocity, 5-10 velocity, acceleration and current limits, 11-12 position limits, 13-16 inputs.
// CInstPhidgetsAnalog (TypeIds::PhidgetsAnalog), board 55: inputs 2/4/6/8 enable, 3/5/7/9 voltage
//   (-10 to 10) of channels 0-3.
// CInstPhidgetsLED (TypeIds::PhidgetsLED), boards 74, 76: inputs 2 LED, 3 brightness (0-100), 4
//   voltage and 5 current limit (codes value + 1, 1-4); outputs 1 LED count, 2 brightness.
#pragma once

#include "components/devices/vendors/InstPhidgets.h"

WB_PHIDGETS_KIND(MotorControl)
WB_PHIDGETS_KIND(AdvServo)
WB_PHIDGETS_KIND(Stepper)

class CInstPhidgetsAnalog : public CInstPhidgets {
 public:
  using CInstPhidgets::CInstPhidgets;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 protected:
  CreateEntry Creator() const override { return &wb::phidgets::Api::CPhidgetAnalog_create; }
  bool IsDeviceId(int id) override { return id == 55; }
};

class CInstPhidgetsLED : public CInstPhidgets {
 public:
  using CInstPhidgets::CInstPhidgets;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 protected:
  CreateEntry Creator() const override { return &wb::phidgets::Api::CPhidgetLED_create; }
  bool IsDeviceId(int id) override { return id == 74 || id == 76; }

 private:
  int m_led = 0;
  double m_brightness = 0;
};
