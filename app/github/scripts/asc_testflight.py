import os, sys, time, base64, jwt, requests

# Hands the build this run uploaded to the app's internal TestFlight groups.

API = os.environ.get("ASC_API_BASE", "https://api.appstoreconnect.apple.com").rstrip("/") + "/v1"
POLL_ATTEMPTS = 40
POLL_PAUSE = int(os.environ.get("ASC_POLL_PAUSE", "30"))

KEY_ID = os.environ["ASC_KEY_ID"]
ISSUER_ID = os.environ["ASC_ISSUER_ID"]
KEY = base64.b64decode(os.environ["ASC_KEY_B64"]).decode("utf-8")
BUNDLE_ID = os.environ.get("BUNDLE_ID", "").strip()
PLATFORM = os.environ.get("ASC_PLATFORM", "").strip() or "IOS"
BUILD_NUMBER = os.environ.get("BUILD_NUMBER", "").strip()


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def token():
    now = int(time.time())
    claims = {"iss": ISSUER_ID, "iat": now, "exp": now + 1200, "aud": "appstoreconnect-v1"}
    return jwt.encode(claims, KEY, algorithm="ES256", headers={"kid": KEY_ID, "typ": "JWT"})


def call(method, path, params=None, body=None):
    response = requests.request(method, API + path, params=params, json=body, timeout=60,
                                headers={"Authorization": "Bearer " + token(), "Content-Type": "application/json"})
    if response.status_code >= 300:
        fail("App Store Connect API error %s: %s" % (response.status_code, response.text))
    return response.json().get("data") if response.content else None


def uploaded_build(app_id):
    # Only the build this run uploaded counts: the app may hold other processed builds.
    for _ in range(POLL_ATTEMPTS):
        builds = call("GET", "/builds", {
            "filter[app]": app_id,
            "filter[processingState]": "VALID",
            "filter[preReleaseVersion.platform]": PLATFORM,
            "filter[version]": BUILD_NUMBER,
            "limit": 200,
        }) or []
        for build in builds:
            if build.get("attributes", {}).get("version") == BUILD_NUMBER:
                return build["id"]
        time.sleep(POLL_PAUSE)
    return None


if not BUNDLE_ID:
    fail("BUNDLE_ID is empty. Set the bundle id on the release target.")
if not BUILD_NUMBER:
    fail("BUILD_NUMBER is empty: the uploaded build's number is not known.")

apps = call("GET", "/apps", {"filter[bundleId]": BUNDLE_ID}) or []
if not apps:
    fail("No App Store Connect app found for bundle id " + BUNDLE_ID)
app_id = apps[0]["id"]

build_id = uploaded_build(app_id)
if build_id is None:
    fail("The build did not finish processing in time. It will still appear in TestFlight once Apple is done.")

groups = call("GET", "/apps/%s/betaGroups" % app_id, {"limit": 200}) or []
internal = [g for g in groups if g.get("attributes", {}).get("isInternalGroup") is True]
if not internal:
    print("Uploaded to TestFlight. No internal tester group exists yet, so create one in App Store Connect "
          "to have testers notified automatically.")
    sys.exit(0)
for group in internal:
    call("POST", "/betaGroups/%s/relationships/builds" % group["id"], body={"data": [{"type": "builds", "id": build_id}]})
    print("Sent to TestFlight group: " + (group.get("attributes", {}).get("name") or group["id"]))
sys.exit(0)
