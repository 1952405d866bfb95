// CEngineService: what the services that the engine owns share (the group ids, the teaching
// goals, the preset managers, the wireless outputs, the host link, the MIDI slots, the audio
// road): each is made with its engine, keeps it as m_engine for what it asks of its owner, and is
// neither copied nor moved. A service derives from it privately and takes its constructor
// (`using CEngineService::CEngineService;`) or calls it from its own.
#pragma once

class CSynth;

class CEngineService {
 public:
  explicit CEngineService(CSynth& engine) : m_engine(engine) {}
  CEngineService(const CEngineService&) = delete;
  CEngineService& operator=(const CEngineService&) = delete;

 protected:
  ~CEngineService() = default;

  CSynth& m_engine;
};
