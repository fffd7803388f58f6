#!/usr/bin/env bash
# The whole chain a user runs, without sound hardware: ALSA capture device ->
# JUCE's device manager -> the app's player -> VexolundAudioProcessor -> ALSA
# playback device. The recording must equal, sample for sample, an offline
# render of the same input through the processor with the same parameters.
#
#   default   headless, default parameters
#   restored  headless, a saved "filterState" (DRIVE on, MIX 0.5): the
#             restored values must be the ones the audio thread uses
#   window    under Xvfb with the main window and the editor running

source "$(dirname "$0")/../support/e2e-common.bash"

# run_case <name> <headless|window> [filterState]
run_case() {
    local name="$1" mode="$2" state="${3:-}"
    e2e_prepare_run "$name" "$state"
    local input="$E2E_INPUT" recording="$E2E_RECORDING"

    if [ "$mode" = window ]; then
        e2e_start_xvfb
    fi
    e2e_start_app "$mode"

    # The whole input plus half a second of the silence that follows it.
    local wanted=$(( $(e2e_file_size "$input") + E2E_RATE * 8 / 2 ))
    if ! e2e_wait_for_size "$recording" "$wanted" 60; then
        e2e_fail "$name: the recording stopped at $(e2e_file_size "$recording") of $wanted bytes"
    fi
    e2e_expect_running "$name, while playing" || true
    e2e_stop_app
    e2e_stop_xvfb

    if [ -n "$state" ] && [ "$(e2e_settings_value filterState)" != "$state" ]; then
        e2e_fail "$name: the saved filterState changed although the app was interrupted"
    fi

    local args=(compare "$input" "$recording" "$E2E_RATE")
    if [ -n "$state" ]; then
        args+=(--state "$state")
    fi
    if ! "$E2E_TOOL" "${args[@]}" | tee "$E2E_RUN/compare.log"; then
        e2e_fail "$name: the recording does not match the offline render"
    fi
}

run_case default headless
run_case restored headless "$("$E2E_TOOL" state drive=1 mix=0.5)"
run_case window window

e2e_finish
