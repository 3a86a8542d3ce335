/*
 * Builds the text of GitHub Actions workflows that build, sign and upload Apple and Android apps.
 * Fixed pieces of YAML and shell are kept as constants, and appleWorkflow and androidWorkflow join
 * them, filling in trigger, folder, packages and signing. What differs from run to run is read by
 * the workflow itself from GitHub's inputs, variables and secrets. The Apple workflow has two
 * jobs, release and upload, which share a device matrix; the first hands its build to the second
 * as an artifact. Within a job, steps pass values on through GITHUB_ENV, so a step that sets one
 * must come before those that read it.
 */
#include "app/github/ReleaseWorkflowTemplate.h"

#include "app/github/GitHubAppConfig.h"

#include <QFile>
#include <QRegularExpression>

// The name says iOS, but the same file serves macOS, tvOS and visionOS too: the device matrix
// chooses at run time. The file name repeats the end of the path, so both must change together.
WorkflowSpec WorkflowSpec::apple(QString yaml)
{
    return WorkflowSpec {QStringLiteral(".github/workflows/release-ios.yml"), QStringLiteral("release-ios.yml"), std::move(yaml),
        QStringLiteral("Add iOS release workflow"), QStringLiteral("Update iOS release workflow")};
}

WorkflowSpec WorkflowSpec::android(QString yaml)
{
    return WorkflowSpec {QStringLiteral(".github/workflows/release-android.yml"), QStringLiteral("release-android.yml"),
        std::move(yaml), QStringLiteral("Add Android release workflow"), QStringLiteral("Update Android release workflow")};
}

namespace ReleaseWorkflowTemplate {
namespace {

// Slashes and spaces removed from both ends; nothing when nothing remains.
std::optional<QString> trimmedDirectory(const std::optional<QString> &directory)
{
    if (!directory)
        return std::nullopt;
    // Works on a copy, so the caller's value stays as it was. Slashes and spaces are taken off in
    // any mix: " /app/ios/ " gives "app/ios", with the inner slash kept, and "/" gives nothing,
    // which callers treat as the repository's root.
    QString text = *directory;
    const auto strip = [](QChar c) { return c == u'/' || c == u' '; };
    while (!text.isEmpty() && strip(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && strip(text.back()))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A single-quoted YAML scalar: the text as it is, nothing in it is read as YAML. GitHub still
// reads "${{" anywhere in a value, which `literal` refuses first.
QString yamlQuoted(QString text)
{
    // Inside single quotes YAML gives a meaning to the quote character alone, and two of them
    // stand for one: it's becomes 'it''s'. The parameter is a copy, so the replacement does not
    // reach the caller's text.
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A value from outside the program, refused when GitHub would read an expression in it.
const QString &literal(const QString &value, const QString &name)
{
    if (value.contains(QStringLiteral("${{")))
        throw ReleaseWorkflowTemplate::ExpressionInValue(name, value);
    // The result refers to the argument itself. A caller that passes a temporary must use it
    // within the same expression, as the calls below do by handing it straight to yamlQuoted,
    // which copies it.
    return value;
}

// Looks for line breaks, tabs and the other control characters. yamlQuoted does not escape them,
// and a line break would end the line that the value has to stay on.
bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Puts no line break after the last entry, so whoever joins the result with more text adds one.
QString lines(const QStringList &list)
{
    return list.join(u'\n');
}

// Reads a script that is compiled into the program. A resource that cannot be opened gives empty
// bytes, not an error.
QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/github/scripts/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Turns the matrix device into the names that the later tools expect. DEST goes to xcodebuild,
// UPLOAD_TYPE to altool, and PROFILE_KIND picks the provisioning profile. For visionos that kind
// is ios, so a visionOS build is signed with the iOS profile. The values go through GITHUB_ENV,
// which does not reach other jobs, so both the build job and the upload job carry this step. A new
// device needs a line here as well as in rawValue and allDevices.
const char *const settings = R"WF(      - name: Settings for ${{ matrix.device }}
        env:
          DEVICE: ${{ matrix.device }}
        run: |
          set -euo pipefail
          case "$DEVICE" in
            ios)      DEST="generic/platform=iOS";      TYPE=ios;       PLATFORM=IOS;       KIND=ios ;;
            visionos) DEST="generic/platform=visionOS"; TYPE=visionos;  PLATFORM=VISION_OS; KIND=ios ;;
            tvos)     DEST="generic/platform=tvOS";     TYPE=appletvos; PLATFORM=TV_OS;     KIND=tvos ;;
            macos)    DEST="generic/platform=macOS";    TYPE=macos;     PLATFORM=MAC_OS;    KIND=mac ;;
            *) echo "::error::Unknown device $DEVICE"; exit 1 ;;
          esac
          {
            echo "DEST=$DEST"
            echo "UPLOAD_TYPE=$TYPE"
            echo "ASC_PLATFORM=$PLATFORM"
            echo "PROFILE_KIND=$KIND"
          } >> "$GITHUB_ENV")WF";

// Both Apple jobs use this same matrix, so each device's upload finds the artifact of its own
// build. A push has no inputs, and the expression then falls back to ios alone. With fail-fast
// off, a device that fails does not cancel the others.
const char *const strategy = R"WF(    strategy:
      fail-fast: false
      matrix:
        device: ${{ fromJSON(github.event.inputs.devices || '["ios"]') }})WF";

// Has to run before the archive step, since xcodebuild opens the project that this step generates.
const char *const xcodeGen = R"WF(      - name: Generate the Xcode project (XcodeGen)
        run: |
          set -euo pipefail
          brew install xcodegen
          xcodegen generate)WF";

// The numbers reach xcodebuild as build settings and the job environment, so they are checked
// first: anything but digits and dots would add settings or environment lines of its own.
const char *const version = R"WF(      - name: Work out the version and build number
        env:
          INPUT_VERSION: ${{ github.event.inputs.version }}
          INPUT_BUILD: ${{ github.event.inputs.build }}
          INPUT_NUMBERS: ${{ github.event.inputs.numbers }}
          DEVICE: ${{ matrix.device }}
        run: |
          set -euo pipefail
          if [ -n "${INPUT_NUMBERS:-}" ] && [ -n "${DEVICE:-}" ]; then
            OWN_VERSION=$(printf '%s' "$INPUT_NUMBERS" | jq -r --arg d "$DEVICE" '.[$d].version // empty')
            OWN_BUILD=$(printf '%s' "$INPUT_NUMBERS" | jq -r --arg d "$DEVICE" '.[$d].build // empty')
            if [ -n "$OWN_VERSION" ]; then INPUT_VERSION="$OWN_VERSION"; fi
            if [ -n "$OWN_BUILD" ]; then INPUT_BUILD="$OWN_BUILD"; fi
          fi
          if [ -n "${INPUT_VERSION:-}" ] && ! [[ "$INPUT_VERSION" =~ ^[0-9]+(\.[0-9]+){0,2}$ ]]; then
            echo "::error::The version must be numbers separated by dots, like 1.2.3."
            exit 1
          fi
          if [ -n "${INPUT_BUILD:-}" ] && ! [[ "$INPUT_BUILD" =~ ^[0-9]+(\.[0-9]+){0,2}$ ]]; then
            echo "::error::The build number must be numbers separated by dots, like 42."
            exit 1
          fi
          ARGS=""
          if [ -n "${INPUT_VERSION:-}" ]; then
            ARGS="$ARGS MARKETING_VERSION=$INPUT_VERSION"
            echo "Marketing version: $INPUT_VERSION"
          fi
          if [ -n "${INPUT_BUILD:-}" ]; then
            ARGS="$ARGS CURRENT_PROJECT_VERSION=$INPUT_BUILD"
            echo "Build number: $INPUT_BUILD"
          fi
          if [ -z "$ARGS" ]; then
            echo "Using the version and build number already in the project."
          fi
          echo "VERSION_ARGS=$ARGS" >> "$GITHUB_ENV")WF";

const char *const selectXcodeAndKey = R"WF(      - name: Select Xcode ${{ vars.XCODE_VERSION }}
        env:
          XCODE_VERSION: ${{ vars.XCODE_VERSION }}
        run: |
          set -euo pipefail
          if ! [[ "$XCODE_VERSION" =~ ^[0-9]+(\.[0-9]+)*$ ]]; then
            echo "::error::The XCODE_VERSION variable must be a version such as 26.0."
            exit 1
          fi
          sudo xcode-select -switch "/Applications/Xcode_$XCODE_VERSION.app")WF";

// Writes the key file where the archive, export and upload tools look for it. The key id names
// the file, so it must be the identifier and nothing else.
const char *const writeKey = R"WF(      - name: Write App Store Connect API key
%1        env:
          ASC_KEY_BASE64: ${{ secrets.ASC_API_KEY_BASE64 }}
          ASC_KEY_ID: ${{ secrets.ASC_KEY_ID }}
        run: |
          set -euo pipefail
          if ! [[ "$ASC_KEY_ID" =~ ^[A-Za-z0-9]*$ ]]; then
            echo "::error::The ASC_KEY_ID secret must be the key's identifier (letters and digits)."
            exit 1
          fi
          mkdir -p "$HOME/private_keys"
          echo "$ASC_KEY_BASE64" | base64 --decode > "$HOME/private_keys/AuthKey_$ASC_KEY_ID.p8")WF";

// Puts the certificate into a keychain made for this run, with a random password, and adds it in
// front of the keychains already searched. The partition list lets codesign use the key without a
// prompt, which nobody could answer on a runner. The keychain locks itself after 21600 seconds,
// six hours. PROFILE_KIND must be set by the settings step before this one. PROFILE_NAME, and for
// the Mac INSTALLER_IDENTITY, are left for the export step. The profile name must be one line,
// because a second line in GITHUB_ENV would set another variable.
const char *const importSigning = R"WF(      - name: Import signing certificate and profile
        env:
          DEVICE: ${{ matrix.device }}
          P12_BASE64: ${{ secrets.IOS_DIST_P12_BASE64 }}
          P12_PASSWORD: ${{ secrets.IOS_DIST_P12_PASSWORD }}
          IOS_PROFILE_BASE64: ${{ secrets.IOS_PROVISIONING_PROFILE_BASE64 }}
          IOS_PROFILE_NAME: ${{ secrets.IOS_PROVISIONING_PROFILE_NAME }}
          MAC_PROFILE_BASE64: ${{ secrets.MAC_PROVISIONING_PROFILE_BASE64 }}
          MAC_PROFILE_NAME: ${{ secrets.MAC_PROVISIONING_PROFILE_NAME }}
          TV_PROFILE_BASE64: ${{ secrets.TVOS_PROVISIONING_PROFILE_BASE64 }}
          TV_PROFILE_NAME: ${{ secrets.TVOS_PROVISIONING_PROFILE_NAME }}
          INSTALLER_P12_BASE64: ${{ secrets.MAC_INSTALLER_P12_BASE64 }}
          INSTALLER_P12_PASSWORD: ${{ secrets.MAC_INSTALLER_P12_PASSWORD }}
        run: |
          set -euo pipefail
          KEYCHAIN="$RUNNER_TEMP/release.keychain-db"
          KEYCHAIN_PASSWORD="$(uuidgen)"
          security create-keychain -p "$KEYCHAIN_PASSWORD" "$KEYCHAIN"
          security set-keychain-settings -lut 21600 "$KEYCHAIN"
          security unlock-keychain -p "$KEYCHAIN_PASSWORD" "$KEYCHAIN"
          echo "$P12_BASE64" | base64 --decode > "$RUNNER_TEMP/dist.p12"
          security import "$RUNNER_TEMP/dist.p12" -k "$KEYCHAIN" -P "$P12_PASSWORD" \
            -T /usr/bin/codesign -T /usr/bin/security -f pkcs12
          security set-key-partition-list -S apple-tool:,apple:,codesign: -s -k "$KEYCHAIN_PASSWORD" "$KEYCHAIN" > /dev/null
          security list-keychains -d user -s "$KEYCHAIN" $(security list-keychains -d user | tr -d '"')
          security default-keychain -s "$KEYCHAIN"
          rm -f "$RUNNER_TEMP/dist.p12"
          case "$PROFILE_KIND" in
            ios)  PROFILE_BASE64="$IOS_PROFILE_BASE64"; PROFILE_NAME="$IOS_PROFILE_NAME"; EXT=mobileprovision ;;
            tvos) PROFILE_BASE64="$TV_PROFILE_BASE64";  PROFILE_NAME="$TV_PROFILE_NAME";  EXT=mobileprovision ;;
            mac)  PROFILE_BASE64="$MAC_PROFILE_BASE64"; PROFILE_NAME="$MAC_PROFILE_NAME"; EXT=provisionprofile ;;
          esac
          if [ -z "$PROFILE_BASE64" ]; then
            echo "::error::There is no App Store profile for $DEVICE yet. Press Release in Brevano again and it is made for you."
            exit 1
          fi
          case "$PROFILE_NAME" in
            *$'\n'*|*$'\r'*) echo "::error::The provisioning profile's name must be a single line."; exit 1 ;;
          esac
          echo "PROFILE_NAME=$PROFILE_NAME" >> "$GITHUB_ENV"
          echo "$PROFILE_BASE64" | base64 --decode > "$RUNNER_TEMP/profile.$EXT"
          security cms -D -i "$RUNNER_TEMP/profile.$EXT" > "$RUNNER_TEMP/profile.plist"
          UUID="$(/usr/libexec/PlistBuddy -c 'Print :UUID' "$RUNNER_TEMP/profile.plist")"
          # Older Xcode reads the first folder, Xcode 16 and later the second.
          for PROFILES in "$HOME/Library/MobileDevice/Provisioning Profiles" \
                          "$HOME/Library/Developer/Xcode/UserData/Provisioning Profiles"; do
            mkdir -p "$PROFILES"
            cp "$RUNNER_TEMP/profile.$EXT" "$PROFILES/$UUID.$EXT"
          done
          # The Mac package is signed by a certificate of its own.
          if [ "$PROFILE_KIND" = mac ]; then
            if [ -z "$INSTALLER_P12_BASE64" ]; then
              echo "::error::The certificate that signs the Mac package is missing. Press Release in Brevano again and it is made for you."
              exit 1
            fi
            echo "$INSTALLER_P12_BASE64" | base64 --decode > "$RUNNER_TEMP/installer.p12"
            security import "$RUNNER_TEMP/installer.p12" -k "$KEYCHAIN" -P "$INSTALLER_P12_PASSWORD" \
              -T /usr/bin/productbuild -T /usr/bin/security -f pkcs12
            security set-key-partition-list -S apple-tool:,apple: -s -k "$KEYCHAIN_PASSWORD" "$KEYCHAIN" > /dev/null
            rm -f "$RUNNER_TEMP/installer.p12"
            INSTALLER="$(security find-identity -v "$KEYCHAIN" | grep -oE '"(3rd Party Mac Developer Installer|Mac Installer Distribution)[^"]*"' | head -n 1 | tr -d '"')"
            echo "INSTALLER_IDENTITY=$INSTALLER" >> "$GITHUB_ENV"
          fi
          security find-identity -v -p codesigning "$KEYCHAIN")WF";

// Values enter the property list XML-escaped, through variables the here-document only expands.
const char *const xmlEscape = R"WF(          xml() { printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e "s/'/\&apos;/g"; }
          METHOD="$(xml "$EXPORT_METHOD")"
          TEAM="$(xml "$TEAM_ID")")WF";

// The start of a property list, left open: the text that follows it adds its own keys, closes the
// dict and plist, and ends the here-document with PLIST. METHOD and TEAM must be set first, which
// xmlEscape does. YAML strips the ten spaces common to the script's lines, so PLIST ends up at the
// start of its line, where the shell looks for it. Other indentation there would leave the
// here-document open.
const char *const plistHead = R"WF(          cat > "$RUNNER_TEMP/ExportOptions.plist" <<PLIST
          <?xml version="1.0" encoding="UTF-8"?>
          <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
          <plist version="1.0">
          <dict>
            <key>method</key><string>$METHOD</string>
            <key>teamID</key><string>$TEAM</string>)WF";

// Takes xmlEscape as %1 and plistHead as %2. The list ties the bundle id to the profile named by
// the import step. INSTALLER_ENTRY stays empty except for the Mac, the one kind for which
// INSTALLER_IDENTITY is set. VERSION_ARGS stands without quotes on purpose: the shell must split
// it into separate build settings, and the version step has let through digits and dots alone.
const char *const manualExport = R"WF(      - name: Write ExportOptions.plist
        env:
          EXPORT_METHOD: ${{ vars.EXPORT_METHOD }}
          TEAM_ID: ${{ vars.TEAM_ID }}
          BUNDLE_ID: ${{ vars.BUNDLE_ID }}
        run: |
          set -euo pipefail
%1
          BUNDLE="$(xml "$BUNDLE_ID")"
          PROFILE="$(xml "$PROFILE_NAME")"
          INSTALLER_ENTRY=""
          if [ -n "${INSTALLER_IDENTITY:-}" ]; then
            INSTALLER_ENTRY="<key>installerSigningCertificate</key><string>$(xml "$INSTALLER_IDENTITY")</string>"
          fi
%2
            <key>signingStyle</key><string>manual</string>
            <key>signingCertificate</key><string>Apple Distribution</string>
            $INSTALLER_ENTRY
            <key>destination</key><string>export</string>
            <key>provisioningProfiles</key>
            <dict>
              <key>$BUNDLE</key><string>$PROFILE</string>
            </dict>
          </dict>
          </plist>
          PLIST

      - name: Archive (unsigned, signed at export)
        env:
          SCHEME: ${{ vars.SCHEME }}
          TEAM_ID: ${{ vars.TEAM_ID }}
        run: |
          set -euo pipefail
          # Signing settings on the command line hit every target in the
          # build, including Swift package targets that sign themselves for
          # development. Forcing a distribution identity on those is a
          # conflict, so the archive is left unsigned and the export step
          # signs the app with the imported certificate and profile.
          xcodebuild -scheme "$SCHEME" \
            -archivePath "$RUNNER_TEMP/app.xcarchive" \
            -destination "$DEST" \
            CODE_SIGNING_ALLOWED=NO \
            CODE_SIGNING_REQUIRED=NO \
            DEVELOPMENT_TEAM="$TEAM_ID" \
            $VERSION_ARGS \
            clean archive

      - name: Export the app
        run: |
          set -euo pipefail
          xcodebuild -exportArchive \
            -archivePath "$RUNNER_TEMP/app.xcarchive" \
            -exportPath "$RUNNER_TEMP/export" \
            -exportOptionsPlist "$RUNNER_TEMP/ExportOptions.plist"
)WF";

// Takes the same two pieces as manualExport, but Xcode obtains the certificate and profile itself
// through the App Store Connect key. That is why both the archive and the export name the key
// file, its id and the issuer, and why both allow provisioning updates. The key file must have
// been written before, under the same name with the same id in it.
const char *const automaticExport = R"WF(      - name: Write ExportOptions.plist
        env:
          EXPORT_METHOD: ${{ vars.EXPORT_METHOD }}
          TEAM_ID: ${{ vars.TEAM_ID }}
        run: |
          set -euo pipefail
%1
%2
            <key>signingStyle</key><string>automatic</string>
            <key>destination</key><string>export</string>
          </dict>
          </plist>
          PLIST

      - name: Archive (automatic signing via ASC key)
        env:
          SCHEME: ${{ vars.SCHEME }}
          TEAM_ID: ${{ vars.TEAM_ID }}
          ASC_KEY_ID: ${{ secrets.ASC_KEY_ID }}
          ASC_ISSUER_ID: ${{ secrets.ASC_ISSUER_ID }}
        run: |
          set -euo pipefail
          xcodebuild -scheme "$SCHEME" \
            -archivePath "$RUNNER_TEMP/app.xcarchive" \
            -destination "$DEST" \
            -allowProvisioningUpdates \
            -authenticationKeyPath "$HOME/private_keys/AuthKey_$ASC_KEY_ID.p8" \
            -authenticationKeyID "$ASC_KEY_ID" \
            -authenticationKeyIssuerID "$ASC_ISSUER_ID" \
            CODE_SIGN_STYLE=Automatic \
            DEVELOPMENT_TEAM="$TEAM_ID" \
            $VERSION_ARGS \
            clean archive

      - name: Export the app
        env:
          ASC_KEY_ID: ${{ secrets.ASC_KEY_ID }}
          ASC_ISSUER_ID: ${{ secrets.ASC_ISSUER_ID }}
        run: |
          set -euo pipefail
          xcodebuild -exportArchive \
            -archivePath "$RUNNER_TEMP/app.xcarchive" \
            -exportPath "$RUNNER_TEMP/export" \
            -exportOptionsPlist "$RUNNER_TEMP/ExportOptions.plist" \
            -allowProvisioningUpdates \
            -authenticationKeyPath "$HOME/private_keys/AuthKey_$ASC_KEY_ID.p8" \
            -authenticationKeyID "$ASC_KEY_ID" \
            -authenticationKeyIssuerID "$ASC_ISSUER_ID"
)WF";

// The artifact name, build- and the device, is what the upload job asks for, so the two must stay
// alike. iOS, tvOS and visionOS exports give an .ipa, the Mac a .pkg. An export that left neither
// fails the job here and not later. The text opens with a line break because it is joined straight
// onto the export steps.
const char *const keepArtifact = R"WF(
      - name: Keep the build for the upload job
        uses: actions/upload-artifact@v4
        with:
          name: build-${{ matrix.device }}
          path: |
            ${{ runner.temp }}/export/*.ipa
            ${{ runner.temp }}/export/*.pkg
          retention-days: 1
          if-no-files-found: error)WF";

// Takes the settings step as %1 and the key step as %2. A device whose build failed has no
// artifact, and continue-on-error keeps that from failing its upload job. The later steps then
// have to test the outcome, which still says failure, and not the conclusion, which
// continue-on-error turns into success. With nullglob a pattern that matches nothing disappears,
// so the count of files is zero when there is no build.
const char *const uploadSteps = R"WF(    runs-on: macos-15
    steps:
      - name: Get the build
        id: get
        continue-on-error: true
        uses: actions/download-artifact@v4
        with:
          name: build-${{ matrix.device }}
          path: build
%1
%2

      - name: Upload to App Store Connect
        if: steps.get.outcome == 'success'
        env:
          ASC_KEY_ID: ${{ secrets.ASC_KEY_ID }}
          ASC_ISSUER_ID: ${{ secrets.ASC_ISSUER_ID }}
        run: |
          set -euo pipefail
          shopt -s nullglob
          FILES=(build/*.ipa build/*.pkg)
          if [ ${#FILES[@]} -eq 0 ]; then
            echo "::error::No .ipa or .pkg build was found to upload."
            exit 1
          fi
          FILE="${FILES[0]}"
          xcrun altool --upload-app -f "$FILE" -t "$UPLOAD_TYPE" \
            --apiKey "$ASC_KEY_ID" \
            --apiIssuer "$ASC_ISSUER_ID")WF";

// The scripts must take the build this run uploaded, never another processed one: its number
// comes from the dispatch inputs, else from the uploaded file itself.
const char *const buildNumber = R"WF(      - name: Work out the uploaded build number
        if: steps.get.outcome == 'success'
        env:
          INPUT_BUILD: ${{ github.event.inputs.build }}
          INPUT_NUMBERS: ${{ github.event.inputs.numbers }}
          DEVICE: ${{ matrix.device }}
        run: |
          set -euo pipefail
          NUMBER="${INPUT_BUILD:-}"
          if [ -n "${INPUT_NUMBERS:-}" ]; then
            OWN_BUILD=$(printf '%s' "$INPUT_NUMBERS" | jq -r --arg d "$DEVICE" '.[$d].build // empty')
            if [ -n "$OWN_BUILD" ]; then NUMBER="$OWN_BUILD"; fi
          fi
          if [ -z "$NUMBER" ]; then
            shopt -s nullglob
            FILES=(build/*.ipa build/*.pkg)
            if [ ${#FILES[@]} -eq 0 ]; then
              echo "::error::No .ipa or .pkg build was found to upload."
              exit 1
            fi
            case "${FILES[0]}" in
              *.pkg)
                pkgutil --expand-full "${FILES[0]}" "$RUNNER_TEMP/expanded"
                PLIST="$(find "$RUNNER_TEMP/expanded" -path '*.app/Contents/Info.plist' -print -quit)" ;;
              *)
                mkdir -p "$RUNNER_TEMP/ipa"
                unzip -q -o "${FILES[0]}" 'Payload/*.app/Info.plist' -d "$RUNNER_TEMP/ipa"
                PLIST="$(find "$RUNNER_TEMP/ipa" -name Info.plist -print -quit)" ;;
            esac
            NUMBER="$(python3 -c 'import plistlib,sys;print(plistlib.load(open(sys.argv[1],"rb")).get("CFBundleVersion",""))' "$PLIST")"
          fi
          if ! [[ "$NUMBER" =~ ^[0-9]+(\.[0-9]+){0,2}$ ]]; then
            echo "::error::The uploaded build has no usable build number ($NUMBER)."
            exit 1
          fi
          echo "BUILD_NUMBER=$NUMBER" >> "$GITHUB_ENV")WF";

// Newer systems refuse to install into their own Python without the extra flag, and an older pip
// does not know the flag, so a failed first try is repeated without it. The two literals join into
// one line of the script.
const char *const pipInstall = "          python3 -m pip install --quiet --break-system-packages pyjwt cryptography requests || "
                               "python3 -m pip install --quiet pyjwt cryptography requests";

// The text stops right after "status: ", so androidWorkflow must append the value. Module and task
// are joined by a colon: :app and bundleRelease run :app:bundleRelease, and an empty module runs
// the task of the root project. The version code must be a whole number, so 42 passes and 1.2 is
// refused. Without inputs, as on a push, VERSION_ARGS stays empty and the project's own numbers
// count. Its unusual expansion keeps older shells from taking an empty array for an unset variable
// under set -u.
const char *const androidJob = R"WF(jobs:
  release:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - name: Set up JDK ${{ vars.JAVA_VERSION }}
        uses: actions/setup-java@v4
        with:
          distribution: temurin
          java-version: ${{ vars.JAVA_VERSION }}

      - name: Set up Gradle
        uses: gradle/actions/setup-gradle@v4

      - name: Decode signing assets
        env:
          KEYSTORE_BASE64: ${{ secrets.ANDROID_KEYSTORE_BASE64 }}
          PLAY_JSON: ${{ secrets.PLAY_SERVICE_ACCOUNT_JSON }}
        run: |
          set -euo pipefail
          echo "$KEYSTORE_BASE64" | base64 --decode > "$RUNNER_TEMP/upload.jks"
          printf '%s' "$PLAY_JSON" > "$RUNNER_TEMP/play.json"

      - name: Build signed AAB
        env:
          STORE_PASSWORD: ${{ secrets.ANDROID_STORE_PASSWORD }}
          KEY_ALIAS: ${{ secrets.ANDROID_KEY_ALIAS }}
          KEY_PASSWORD: ${{ secrets.ANDROID_KEY_PASSWORD }}
          INPUT_VERSION: ${{ github.event.inputs.version }}
          INPUT_BUILD: ${{ github.event.inputs.build }}
          GRADLE_MODULE: ${{ vars.GRADLE_MODULE }}
          GRADLE_TASK: ${{ vars.GRADLE_TASK }}
        run: |
          set -euo pipefail
          chmod +x ./gradlew || true
          # The Play Store refuses a bundle whose version code it has already seen, so the app
          # works the next one out and passes it in. These are the properties the Android Gradle
          # plugin reads for an injected build, so nothing in the repository has to be edited.
          # The numbers and the task name are checked before they reach Gradle.
          if ! [[ "$GRADLE_MODULE" =~ ^(:[A-Za-z0-9_.-]+)*$ ]] \
            || ! [[ "$GRADLE_TASK" =~ ^[A-Za-z][A-Za-z0-9_]*$ ]]; then
            echo "::error::The GRADLE_MODULE and GRADLE_TASK variables must be a module path like :app and a task name."
            exit 1
          fi
          VERSION_ARGS=()
          if [ -n "${INPUT_VERSION:-}" ]; then
            if ! [[ "$INPUT_VERSION" =~ ^[A-Za-z0-9][A-Za-z0-9._+-]*$ ]]; then
              echo "::error::The version name may hold letters, digits, dots, plus signs and dashes only."
              exit 1
            fi
            VERSION_ARGS+=("-Pandroid.injected.version.name=$INPUT_VERSION")
          fi
          if [ -n "${INPUT_BUILD:-}" ]; then
            if ! [[ "$INPUT_BUILD" =~ ^[0-9]+$ ]]; then
              echo "::error::The build number (version code) must be a whole number."
              exit 1
            fi
            VERSION_ARGS+=("-Pandroid.injected.version.code=$INPUT_BUILD")
          fi
          ./gradlew "$GRADLE_MODULE:$GRADLE_TASK" \
            -Pandroid.injected.signing.store.file="$RUNNER_TEMP/upload.jks" \
            -Pandroid.injected.signing.store.password="$STORE_PASSWORD" \
            -Pandroid.injected.signing.key.alias="$KEY_ALIAS" \
            -Pandroid.injected.signing.key.password="$KEY_PASSWORD" \
            ${VERSION_ARGS[@]+"${VERSION_ARGS[@]}"}

      - name: Upload to Google Play
        uses: r0adkll/upload-google-play@v1
        with:
          serviceAccountJson: ${{ runner.temp }}/play.json
          packageName: ${{ vars.PACKAGE_NAME }}
          releaseFiles: "**/build/outputs/bundle/**/*.aab"
          track: ${{ vars.PLAY_TRACK }}
          status: )WF";

// The condition is a whole line with its own line break, because it goes directly in front of the
// env line. The upload job needs it, so that a device without a build skips the key. The build job
// passes false and leaves no gap.
QString writeKeyStep(bool onlyWithABuild)
{
    return QString::fromLatin1(writeKey).arg(
        onlyWithABuild ? QStringLiteral("        if: steps.get.outcome == 'success'\n") : QString());
}

// Makes two steps: one that works out BUILD_NUMBER, and one that runs a Python script with the App
// Store Connect key in its environment. The entries of extraEnv are added as they are, so each
// must bring the ten spaces that put it below env.
QString submissionStep(const QString &name, const QStringList &extraEnv, const QByteArray &script, const QString &file)
{
    QStringList out {QStringLiteral("      - name: ") + name, QStringLiteral("        if: steps.get.outcome == 'success'"),
        QStringLiteral("        env:"), QStringLiteral("          ASC_KEY_ID: ${{ secrets.ASC_KEY_ID }}"),
        QStringLiteral("          ASC_ISSUER_ID: ${{ secrets.ASC_ISSUER_ID }}"),
        QStringLiteral("          ASC_KEY_B64: ${{ secrets.ASC_API_KEY_BASE64 }}"),
        QStringLiteral("          BUNDLE_ID: ${{ vars.BUNDLE_ID }}")};
    out << extraEnv;
    // The script travels as base64, on one line. Its quotes, line breaks and any "${{" in it then
    // mean nothing to YAML, the shell or GitHub, and the runner decodes it into a file before
    // Python starts.
    out << QStringLiteral("        run: |") << QStringLiteral("          set -euo pipefail") << QString::fromLatin1(pipInstall)
        << QStringLiteral("          echo ") + QString::fromLatin1(script.toBase64()) + QStringLiteral(" | base64 --decode > \"$RUNNER_TEMP/") + file + u'"'
        << QStringLiteral("          python3 \"$RUNNER_TEMP/") + file + u'"';
    // The number step comes first because the script's step receives BUILD_NUMBER through
    // GITHUB_ENV. A device's own number wins over the common one, and the uploaded file is opened
    // when neither is given. With build 42 and a tvos entry of 43, tvOS looks for 43 and the other
    // devices for 42.
    return QString::fromLatin1(buildNumber) + u'\n' + lines(out);
}

} // namespace

// The first text shows the refused value to the user; the second names just the kind of value and
// leaves the value out. Both arguments are filled in at once, so a "%2" inside one of them stays
// as it is.
ExpressionInValue::ExpressionInValue(const QString &name, const QString &value)
    : BrevanoError(QStringLiteral("The %1 “%2” holds “${{”, which GitHub would fill in as an expression. "
                                  "Change it and try again.")
                       .arg(name, value),
          QStringLiteral("refused a %1 holding an expression").arg(name))
{ }

// These words are used outside the program too: they are the matrix values, the cases of the
// settings step, the keys of the numbers input and the ends of the artifact names. Changing one
// here means changing it there.
QString rawValue(Device device)
{
    switch (device) {
    case Device::ios:
        return QStringLiteral("ios");
    case Device::macos:
        return QStringLiteral("macos");
    case Device::tvos:
        return QStringLiteral("tvos");
    case Device::visionos:
        return QStringLiteral("visionos");
    }
    // Reached just for a number that is no Device. The switch has no default, so a compiler can
    // warn when a new device is left out.
    return {};
}

// The match is exact, capitals included: "ios" is found and "iOS" gives nothing. A device missing
// from allDevices would not be found either.
std::optional<Device> deviceFromRaw(const QString &text)
{
    for (const Device device : allDevices()) {
        if (rawValue(device) == text)
            return device;
    }
    return std::nullopt;
}

const QList<Device> &allDevices()
{
    static const QList<Device> all {Device::ios, Device::macos, Device::tvos, Device::visionos};
    return all;
}

// Writes the part that says when the workflow runs. It can be started by hand whatever the trigger
// is; an empty trigger adds nothing to that. The descriptions go between double quotes unchanged,
// so they must not hold quotes or backslashes.
QString triggers(std::optional<ReleaseTrigger> trigger, const QString &branch, const QString &versionDescription,
    const QString &buildDescription, const InputList &extraInputs)
{
    QStringList out {QStringLiteral("on:"), QStringLiteral("  workflow_dispatch:"), QStringLiteral("    inputs:")};
    // The version and build inputs are in every workflow, since the steps read them by these
    // names. All inputs are optional: the scripts treat a missing one as empty, which is also what
    // a push gives them.
    InputList inputs {{QStringLiteral("version"), versionDescription}, {QStringLiteral("build"), buildDescription}};
    inputs << extraInputs;
    for (const auto &[name, description] : inputs) {
        out << QStringLiteral("      ") + name + u':' << QStringLiteral("        description: \"") + description + u'"'
            << QStringLiteral("        required: false");
    }
    // The branch comes from outside, so it is checked for an expression and then quoted. The tag
    // pattern is fixed: v1.2 starts a run, 1.2 does not.
    if (trigger == ReleaseTrigger::mainPush)
        out << QStringLiteral("  push:") << QStringLiteral("    branches:") << QStringLiteral("      - ")
            + yamlQuoted(literal(branch, QStringLiteral("branch")));
    else if (trigger == ReleaseTrigger::tag)
        out << QStringLiteral("  push:") << QStringLiteral("    tags:") << QStringLiteral("      - 'v*'");
    return lines(out);
}

// Opens the build job and leaves its list of steps unfinished for the caller to go on with. The
// job's key, release, is what the upload job waits for by name. The runner follows the Xcode
// variable: 27.1 takes xcode-27, while 26.0 or an empty variable takes macos-15.
QString buildJob(const std::optional<QString> &workingDirectory)
{
    QStringList out {QStringLiteral("jobs:"), QStringLiteral("  release:"), QStringLiteral("    name: Build (${{ matrix.device }})"),
        QString::fromLatin1(strategy),
        QStringLiteral("    runs-on: ${{ startsWith(vars.XCODE_VERSION, '27') && 'xcode-27' || 'macos-15' }}")};
    // The default folder holds for the run steps, not for those that use an action. It is trimmed
    // first because a leading slash would make it a path from the runner's root.
    if (const auto directory = trimmedDirectory(workingDirectory)) {
        out << QStringLiteral("    defaults:") << QStringLiteral("      run:")
            << QStringLiteral("        working-directory: ")
                + yamlQuoted(literal(*directory, QStringLiteral("working directory")));
    }
    // The checkout has to come first: with a default folder set, even the settings step starts in
    // a folder that exists only once the repository is there.
    out << QStringLiteral("    steps:") << QStringLiteral("      - uses: actions/checkout@v4") << settingsStep();
    return lines(out);
}

QString settingsStep()
{
    return QString::fromLatin1(settings);
}

// Decides whether a package may be written into the workflow. Repository and branch end up as
// arguments of git, so they are held to a narrow set of characters. The path is judged more
// loosely here, because the script checks on the runner where it leads.
bool isWellFormed(const LocalPackageLink &package)
{
    // \A and \z hold the whole text, where $ would let a line break at the end pass. The character
    // set has no slash, so exactly one can appear, between owner and name.
    static const QRegularExpression repository(QStringLiteral(R"(\A[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+\z)"));
    // The first character cannot be a dash, which git would read as an option. feature/login-2
    // passes; -x and /main do not.
    static const QRegularExpression branch(QStringLiteral(R"(\A[A-Za-z0-9_][A-Za-z0-9_./-]*\z)"));
    // Dots are allowed in names, so "." and ".." would fit the pattern. They are looked for by
    // themselves, since as path parts they would lead to another address: owner/.. is refused.
    const QStringList repoParts = package.repoFullName.split(u'/');
    if (!repository.match(package.repoFullName).hasMatch() || repoParts.contains(QStringLiteral("."))
        || repoParts.contains(QStringLiteral("..")))
        return false;
    if (!branch.match(package.branch).hasMatch() || package.branch.contains(QStringLiteral("..")))
        return false;
    return !package.relativePath.trimmed().isEmpty() && !hasControlCharacters(package.relativePath);
}

// Writes one step that clones each local Swift package to the place where the project expects it,
// next to or inside the checked-out repository. The values go in as environment variables and the
// script uses them in quotes, so the shell does not read them as code.
QString packageCloneSteps(const QList<LocalPackageLink> &packages, const std::optional<QString> &workingDirectory)
{
    QList<LocalPackageLink> kept;
    // A link without a repository or with unusable parts is left out without an error. The
    // numbering below runs over those that are kept, so it has no gaps.
    for (const LocalPackageLink &package : packages) {
        if (!package.repoFullName.isEmpty() && isWellFormed(package))
            kept.append(package);
    }
    // With nothing to clone no step is written at all, because a step with an empty list of
    // commands would be of no use. appleWorkflow then has just a blank line in this place.
    if (kept.isEmpty())
        return {};
    // The token's secret is named when at least one package is private, so a workflow with public
    // packages alone does not ask for it.
    const bool anyPrivate = std::any_of(kept.begin(), kept.end(), [](const LocalPackageLink &p) { return p.isPrivate; });
    QStringList out {QStringLiteral("      - name: Check out local Swift packages"), QStringLiteral("        env:")};
    if (anyPrivate)
        out << QStringLiteral("          PACKAGES_TOKEN: ${{ secrets.PACKAGES_TOKEN }}");
    // The script puts owner/name.git directly behind this text, so the address has to end with a
    // slash.
    out << QStringLiteral("          GITHUB_WEB: ")
            + yamlQuoted(literal(GitHubAppConfig::webBase().toString(), QStringLiteral("GitHub address")));
    // Here the folder is not trimmed: the script puts it behind the workspace path and normpath
    // removes doubled slashes. An empty value means that package paths start from the workspace
    // itself.
    out << QStringLiteral("          PROJECT_DIR: ")
            + yamlQuoted(literal(workingDirectory.value_or(QString()), QStringLiteral("working directory")));
    // The variables count from 1: the first package gets PACKAGE_1_PATH, PACKAGE_1_REPO and
    // PACKAGE_1_BRANCH. The path alone goes through literal, because the patterns in isWellFormed
    // already keep "$" and "{" out of the other two.
    for (int i = 0; i < kept.size(); ++i) {
        const QString prefix = QStringLiteral("          PACKAGE_%1_").arg(i + 1);
        out << prefix + QStringLiteral("PATH: ") + yamlQuoted(literal(kept[i].relativePath, QStringLiteral("package path")))
            << prefix + QStringLiteral("REPO: ") + yamlQuoted(kept[i].repoFullName)
            << prefix + QStringLiteral("BRANCH: ") + yamlQuoted(kept[i].branch);
    }
    // The target is worked out before anything is deleted. With the workspace /w and the project
    // folder app, ../Shared becomes /w/Shared and is accepted, while ../../x becomes /x and stops
    // the run. The pattern asks for at least one character after the slash, so the workspace
    // itself, with the whole checkout in it, cannot be the target of rm -rf. DEST is changed in
    // this step's shell alone; the later archive step still gets the value from the settings step.
    out << QStringLiteral("        run: |") << QStringLiteral("          set -euo pipefail")
        << QStringLiteral("          BASE=\"$GITHUB_WORKSPACE\"")
        << QStringLiteral("          if [ -n \"$PROJECT_DIR\" ]; then BASE=\"$GITHUB_WORKSPACE/$PROJECT_DIR\"; fi")
        << QStringLiteral("          WORKSPACE=\"$(python3 -c \"import os,sys;print(os.path.normpath(sys.argv[1]))\" \"$GITHUB_WORKSPACE\")\"")
        << QStringLiteral("          clone_package() {")
        << QStringLiteral("            DEST=\"$(python3 -c \"import os,sys;print(os.path.normpath(sys.argv[1]))\" \"$BASE/$1\")\"")
        << QStringLiteral("            # The folder is replaced, so it must lie inside the workspace.")
        << QStringLiteral("            case \"$DEST\" in")
        << QStringLiteral("              \"$WORKSPACE\"/?*) ;;")
        << QStringLiteral("              *) echo \"::error::The package path $1 leaves the repository.\"; exit 1 ;;")
        << QStringLiteral("            esac")
        << QStringLiteral("            mkdir -p \"$(dirname \"$DEST\")\"")
        << QStringLiteral("            rm -rf \"$DEST\"")
        << QStringLiteral("            if [ \"$4\" = private ]; then")
        << QStringLiteral("              # The token goes to git as a request header through its environment, never in the address.")
        << QStringLiteral("              AUTH=\"$(printf 'x-access-token:%s' \"$PACKAGES_TOKEN\" | base64 | tr -d '\\n')\"")
        << QStringLiteral("              echo \"::add-mask::$AUTH\"")
        << QStringLiteral("              GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=http.extraHeader GIT_CONFIG_VALUE_0=\"Authorization: Basic $AUTH\" \\")
        << QStringLiteral("                git clone --depth 1 --branch \"$3\" \"$GITHUB_WEB$2.git\" \"$DEST\"")
        << QStringLiteral("            else")
        << QStringLiteral("              git clone --depth 1 --branch \"$3\" \"$GITHUB_WEB$2.git\" \"$DEST\"")
        << QStringLiteral("            fi")
        << QStringLiteral("            echo \"Cloned $2 to $DEST\"")
        << QStringLiteral("          }");
    // The calls follow the function, as the shell needs it defined first. The first arg replaces
    // all three %1 with the number and the second fills in %2, so a private first package gives
    // clone_package "$PACKAGE_1_PATH" "$PACKAGE_1_REPO" "$PACKAGE_1_BRANCH" private.
    for (int i = 0; i < kept.size(); ++i) {
        out << QStringLiteral("          clone_package \"$PACKAGE_%1_PATH\" \"$PACKAGE_%1_REPO\" \"$PACKAGE_%1_BRANCH\" %2")
                   .arg(i + 1)
                   .arg(kept[i].isPrivate ? QStringLiteral("private") : QStringLiteral("public"));
    }
    return lines(out) + u'\n';
}

QString xcodeGenStep()
{
    return QString::fromLatin1(xcodeGen);
}

QString versionStep()
{
    return QString::fromLatin1(version);
}

// The import step stands before the export steps because it sets PROFILE_NAME and
// INSTALLER_IDENTITY, which the property list uses.
QString manualSigningSteps()
{
    // Both pieces go in with one call, so nothing inside the first can be taken for a place marker
    // of the second.
    const QString exportSteps = QString::fromLatin1(manualExport).arg(QString::fromLatin1(xmlEscape), QString::fromLatin1(plistHead));
    return QString::fromLatin1(selectXcodeAndKey) + QStringLiteral("\n\n") + writeKeyStep(false) + QStringLiteral("\n\n") + QString::fromLatin1(importSigning)
        + QStringLiteral("\n\n") + exportSteps + QString::fromLatin1(keepArtifact);
}

// There is no import step here, as Xcode fetches its signing files with the key. The key step
// therefore has to come before the export steps, whose archive command already names the key file.
QString automaticSigningSteps()
{
    const QString exportSteps = QString::fromLatin1(automaticExport).arg(QString::fromLatin1(xmlEscape), QString::fromLatin1(plistHead));
    return QString::fromLatin1(selectXcodeAndKey) + QStringLiteral("\n\n") + writeKeyStep(false) + QStringLiteral("\n\n") + exportSteps + QString::fromLatin1(keepArtifact);
}

// Depends on no option, so the text is put together once and kept. It ends inside the list of
// steps, which lets appleWorkflow add a submission step to this job.
QString uploadJob()
{
    static const QString text = [] {
        // A job that needs another is skipped by default when that one fails, and one failed
        // device fails the whole matrix. The condition replaces that rule, so the devices that did
        // build are still uploaded, and a cancelled run stops here.
        const QStringList head {QStringLiteral("  upload:"), QStringLiteral("    name: Upload (${{ matrix.device }})"),
            QStringLiteral("    needs: release"), QStringLiteral("    # Each device's build that worked goes up even when another failed."),
            QStringLiteral("    if: ${{ !cancelled() }}"), QString::fromLatin1(strategy)};
        // The settings step is repeated because this job runs on a machine of its own and reads
        // UPLOAD_TYPE. The key is written again for the same reason.
        return lines(head) + u'\n' + QString::fromLatin1(uploadSteps).arg(settingsStep() + u'\n', writeKeyStep(true));
    }();
    return text;
}

// Each script is the shared part followed by its own.
QByteArray submitScript()
{
    // The two parts become one file, so the runner needs no second module to import. The shared
    // part goes first, to be defined by the time the other runs.
    return resource(QStringLiteral("asc_common.py")) + resource(QStringLiteral("asc_submit.py"));
}

QByteArray testFlightScript()
{
    return resource(QStringLiteral("asc_common.py")) + resource(QStringLiteral("asc_testflight.py"));
}

QString submitStep()
{
    // These three inputs are declared by appleWorkflow under the same condition that adds this
    // step. On a push they are empty.
    const QStringList env {QStringLiteral("          RELEASE_TYPE: ${{ github.event.inputs.release_type }}"),
        QStringLiteral("          RELEASE_DATE: ${{ github.event.inputs.release_date }}"),
        QStringLiteral("          PHASED: ${{ github.event.inputs.phased }}")};
    return submissionStep(QStringLiteral("Submit the build for App Store review"), env, submitScript(), QStringLiteral("asc_submit.py"));
}

QString testFlightStep()
{
    return submissionStep(QStringLiteral("Send the build to TestFlight"), {}, testFlightScript(), QStringLiteral("asc_testflight.py"));
}

// Puts the Apple workflow together from top to bottom: triggers, the build job with its steps,
// then the upload job. The order is that of the run, so a piece that is moved takes its
// environment values with it.
QString appleWorkflow(const AppleOptions &options)
{
    // No choice counts as manual: the build is uploaded and no submission step follows.
    const ReleaseSubmission submission = options.submission.value_or(ReleaseSubmission::manual);
    InputList extra {{QStringLiteral("devices"), QStringLiteral("Apple devices to build, a JSON list of ios, macos, tvos and visionos")},
        {QStringLiteral("numbers"), QStringLiteral("Version and build for devices that differ, as JSON keyed by device")}};
    // Just the review submission reads these inputs, so the form for starting a run by hand does
    // not show them otherwise.
    if (submission == ReleaseSubmission::automatic) {
        extra << std::pair(QStringLiteral("release_type"), QStringLiteral("When approved: MANUAL, AFTER_APPROVAL or SCHEDULED"))
              << std::pair(QStringLiteral("release_date"), QStringLiteral("Earliest release date, ISO 8601, for SCHEDULED"))
              << std::pair(QStringLiteral("phased"), QStringLiteral("Roll out gradually over 7 days: true or false"));
    }
    QString text = QStringLiteral("name: Release iOS\n\n");
    text += triggers(options.trigger, options.branch, QStringLiteral("Marketing version (optional)"),
        QStringLiteral("Build number (optional)"), extra);
    text += QStringLiteral("\n\n") + buildJob(options.workingDirectory);
    // The pieces bring no line break of their own at the start, so one is put before each. A piece
    // that is empty leaves a blank line, which YAML ignores.
    text += u'\n' + packageCloneSteps(options.packages, options.workingDirectory);
    // The project is generated after the packages are cloned and before the archive opens it.
    text += u'\n' + (options.usesXcodeGen ? xcodeGenStep() : QString());
    text += u'\n' + versionStep();
    text += u'\n' + (options.signing == Signing::manual ? manualSigningSteps() : automaticSigningSteps());
    text += QStringLiteral("\n\n") + uploadJob();
    // This must stay the last piece. It has no job header and continues the steps of the upload
    // job, where the build and the key file are already at hand.
    if (submission == ReleaseSubmission::automatic)
        text += u'\n' + submitStep();
    else if (submission == ReleaseSubmission::testFlight)
        text += u'\n' + testFlightStep();
    return text;
}

// Has one job for building and uploading, so no artifact is handed over. Local packages and
// signing choices have no part in it.
QString androidWorkflow(std::optional<ReleaseTrigger> trigger, const QString &branch,
    std::optional<ReleaseSubmission> submission, const std::optional<QString> &workingDirectory)
{
    QString job = QString::fromLatin1(androidJob);
    // Completes the open "status: " line. Automatic submission releases the bundle on the chosen
    // track; the other choices, TestFlight and none included, leave a draft in the Play Console.
    job += submission.value_or(ReleaseSubmission::manual) == ReleaseSubmission::automatic ? QStringLiteral("completed")
                                                                                          : QStringLiteral("draft");
    if (const auto directory = trimmedDirectory(workingDirectory)) {
        // The default folder is slipped in behind the runner line, which must match this text to
        // the letter, spaces included: after a change to that line in androidJob the replacement
        // would find nothing and the folder would be lost. The upload step uses an action and is
        // not moved by the default, so its file pattern searches from the repository's root.
        job.replace(QStringLiteral("    runs-on: ubuntu-latest\n"),
            QStringLiteral("    runs-on: ubuntu-latest\n    defaults:\n      run:\n        working-directory: ")
                + yamlQuoted(literal(*directory, QStringLiteral("working directory"))) + u'\n');
    }
    return QStringLiteral("name: Release Android\n\n")
        + triggers(trigger, branch, QStringLiteral("Version name (optional)"), QStringLiteral("Build number (optional)"), {})
        + QStringLiteral("\n\n") + job;
}

} // namespace ReleaseWorkflowTemplate
