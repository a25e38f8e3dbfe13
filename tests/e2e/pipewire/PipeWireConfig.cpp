#include "PipeWireConfig.h"

namespace quorvel::testing {

std::string pipeWireConfig(const std::string &coreName,
                           const PipeWireOptions &options) {
  const std::string rate = std::to_string(options.rate);
  const std::string quantum = std::to_string(options.quantum);
  // The sink's timer drives the graph; the source shares its group, so one
  // clock drives both. The source plays at volume 0, like jackd's dummy
  // capture ports: Quorvel's inputs then carry exactly what a feeder adds.
  // A live test source would run out of buffers and fall silent. The
  // daemon's own thread runs at a real-time priority where it may (its
  // JACK clients do anyway): on a busy machine the sink's timer would
  // otherwise wake late, and a cycle now and then would carry the data of
  // the one before, which PipeWire does not report as an xrun.
  return R"(context.properties = {
    core.daemon = true
    core.name = ")" +
         coreName + R"("
    support.dbus = false
    log.level = 2
    default.clock.rate = )" +
         rate + R"(
    default.clock.allowed-rates = [ )" +
         rate + R"( ]
    default.clock.quantum = )" +
         quantum + R"(
    default.clock.min-quantum = 16
    default.clock.max-quantum = 2048
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
    audiotestsrc = audiotestsrc/libspa-audiotestsrc
}
context.modules = [
    { name = libpipewire-module-rt flags = [ ifexists nofail ] }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-profiler }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            node.group = pipewire.dummy
            priority.driver = 20000
        }
    }
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Freewheel-Driver
            priority.driver = 19000
            node.group = pipewire.freewheel
            node.freewheel = true
        }
    }
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = "Test Sink"
            media.class = Audio/Sink
            priority.driver = 1000
            node.group = test.card
            audio.position = [ FL FR ]
            adapter.auto-port-config = {
                mode = dsp
                monitor = false
                position = preserve
            }
        }
    }
    { factory = adapter
        args = {
            factory.name = audiotestsrc
            node.name = "Test Source"
            media.class = Audio/Source
            node.param.Props = { live = false volume = 0.0 }
            node.group = test.card
            audio.channels = 2
            audio.position = [ FL FR ]
            adapter.auto-port-config = {
                mode = dsp
                monitor = false
                position = preserve
            }
        }
    }
]
)";
}

}  // namespace quorvel::testing
