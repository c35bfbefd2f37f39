#include "host/machine/machine_setup.h"

namespace host {

void MachineSetup::configure_machine(pc::Machine& machine, const MachineSettings& settings,
                                     std::initializer_list<pc::KeySource*> keys) {
    machine.bind();
    machine.vga().set_panning_latch(panning_latch(settings.panning_per_line));
    for (pc::KeySource* source : keys)
        if (source != nullptr) machine.keyboard().add_source(*source);
    if (settings.frames) machine.keyboard().add_source(frame_limit_.emplace(*settings.frames));
    machine.console().set_echo(settings.echo);
    machine.set_fixed_seed(settings.seed);
}

pc::PanningLatch panning_latch(bool per_line) {
    return per_line ? pc::PanningLatch::PerLine : pc::PanningLatch::PerFrame;
}

} // namespace host
