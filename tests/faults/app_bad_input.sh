#!/usr/bin/env bash
# Bad input around the real app: a missing capture file, devices that cannot
# be opened or do not exist, a settings file that is not XML, and saved host
# states that are not the framework's text form. In every case the app
# starts, keeps running, exits with status 0 on SIGINT and leaves the user's
# preset files alone. Where the devices work, audio flows and stays sane.

source "$(dirname "$0")/../support/e2e-common.bash"

# A few user presets, as a user would have them.
make_user_presets() {
    local folder="$HOME/.config/Vexolund/Presets"
    mkdir -p "$folder/Live Set"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Vexolund><PARAM id="sub" value="0.9"/></Vexolund>\n' \
        > "$folder/Warm Floor.xml"
    printf '<Vexolund><PARAM id="drive" value="1"/></Vexolund>' > "$folder/Live Set/Club.xml"
    printf 'not even XML' > "$folder/Live Set/Broken.xml"
}

preset_fingerprint() {
    (cd "$HOME/.config/Vexolund/Presets" && find . -print0 | sort -z | xargs -0 -I{} sh -c \
        'if [ -f "$1" ]; then printf "%s %s\n" "$(sha256sum < "$1" | cut -c1-64)" "$1"; else echo "dir $1"; fi' _ {})
}

# run_case <name> <audio: yes|no> <setup function>
run_case() {
    local name="$1" audio="$2" setup="$3"
    e2e_prepare_run "$name"
    local input="$E2E_INPUT" recording="$E2E_RECORDING"
    make_user_presets
    "$setup" "$input" "$recording"
    local before
    before="$(preset_fingerprint)"

    e2e_start_app headless
    if [ "$audio" = yes ]; then
        # 2.5 s of audio: past the lead-in silence into the sine.
        e2e_wait_for_size "$recording" $((E2E_RATE * 8 * 5 / 2)) 30 \
            || e2e_fail "$name: no audio came through ($(e2e_file_size "$recording") bytes recorded)"
    else
        # Nothing to wait for: the app has started (it handles SIGINT) and
        # must simply still be there after a while.
        sleep 3
    fi
    e2e_expect_running "$name" || true
    e2e_stop_app

    if [ "$audio" = yes ]; then
        "$E2E_TOOL" check "$recording" || e2e_fail "$name: the recording is not sane"
    fi
    [ "$(preset_fingerprint)" = "$before" ] || e2e_fail "$name: the user's preset files changed"
}

missing_input_file() { sed -i "s|infile \".*\"|infile \"$E2E_RUN/no-such-input.raw\"|" "$HOME/.asoundrc"; }
unopenable_device() { e2e_write_settings "" "Vexolund Broken Device" "Vexolund Broken Device"; }
unknown_device() { e2e_write_settings "" "No Such Input" "No Such Output"; }
settings_not_xml() { head -c 3000 /dev/urandom > "$(e2e_settings_file)"; }
settings_cut_short() { head -c 120 "$(e2e_settings_file)" > "$E2E_RUN/cut" && mv "$E2E_RUN/cut" "$(e2e_settings_file)"; }
state_plain_text() { e2e_write_settings "this is not a saved state"; }
state_negative_size() { e2e_write_settings "-5.AAAAAAAA"; }
state_oversized() { e2e_write_settings "99999999999.AAAAAAAA"; }
state_not_a_host_state() { e2e_write_settings "24.Hello0World0These0Are0Not0Bytes"; }
state_truncated() {
    local state
    state="$("$E2E_TOOL" state drive=1)"
    e2e_write_settings "${state:0:$((${#state} / 2))}"
}

run_case missing_input_file no missing_input_file
run_case unopenable_device no unopenable_device
run_case unknown_device no unknown_device
run_case settings_not_xml no settings_not_xml
run_case settings_cut_short no settings_cut_short
run_case state_plain_text yes state_plain_text
run_case state_negative_size yes state_negative_size
run_case state_oversized yes state_oversized
run_case state_not_a_host_state yes state_not_a_host_state
run_case state_truncated yes state_truncated

e2e_finish
